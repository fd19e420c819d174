#pragma once
// The words of a PDF file with their positions, as `pdftotext -bbox` reads them (poppler):
// pages of words, each with its left edge, its top and its right edge in points.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace klom::test {

struct PdfWord {
    double x = 0, y = 0, right = 0;
    std::string text;
};

// The words of one printed line, left to right, and the line's top.
struct PdfLine {
    double y = 0;
    std::vector<PdfWord> words;
    std::string text() const
    {
        std::string joined;
        for (const auto& w : words)
            joined += (joined.empty() ? "" : " ") + w.text;
        return joined;
    }
};

using PdfPage = std::vector<PdfLine>;

// The pages of path with their words grouped into lines by their top; empty when pdftotext
// fails or the file is not a PDF.
inline std::vector<PdfPage> PdfPages(const std::string& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QString::fromStdString(path), QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    const QString xhtml = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression element(QStringLiteral(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="[-0-9.]+">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (auto it = element.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            pages.emplace_back();
        PdfWord word{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4)
                         .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                         .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                         .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                         .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                         .toStdString()};
        PdfPage& page = pages.back();
        auto line = std::find_if(page.begin(), page.end(),
                                 [&](const PdfLine& l) { return std::fabs(l.y - word.y) < 0.5; });
        if (line == page.end()) {
            page.push_back({word.y, {}});
            line = page.end() - 1;
        }
        line->words.push_back(word);
    }
    for (auto& page : pages) {
        std::sort(page.begin(), page.end(), [](const PdfLine& a, const PdfLine& b) { return a.y < b.y; });
        for (auto& line : page)
            std::sort(line.words.begin(), line.words.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.x < b.x; });
    }
    return pages;
}

} // namespace klom::test
