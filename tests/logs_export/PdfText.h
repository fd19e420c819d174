#pragma once
// The words of a PDF file with their positions, as `pdftotext -bbox` reads them (poppler):
// pages of words, each with its left edge, its top, its right edge and its bottom in points,
// and the size of each page.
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
    double bottom = 0;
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

struct PdfPageSize {
    double width = 0, height = 0;
};

// The pages of path with their words grouped into lines by their top; empty when pdftotext
// fails or the file is not a PDF. sizes, when given, receives each page's size in points.
inline std::vector<PdfPage> PdfPages(const std::string& path, std::vector<PdfPageSize>* sizes = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QString::fromStdString(path), QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    const QString xhtml = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression element(QStringLiteral(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)"|<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (auto it = element.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            if (sizes)
                sizes->push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
            continue;
        }
        if (pages.empty())
            pages.emplace_back();
        PdfWord word{m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                     m.captured(7)
                         .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                         .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                         .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                         .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                         .toStdString(),
                     m.captured(6).toDouble()};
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
