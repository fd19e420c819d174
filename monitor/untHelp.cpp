/*
 * Puts the built-in help pages on disk and opens them through OpenWithShell. Both Show functions
 * refresh the pages first and then open a file from the help folder: the contents page, or a small
 * forwarding page for one context. The F1 filter finds the context number on a widget or its
 * parents and takes the same path.
 */
#include "untHelp.h"

#include "untServices.h"

#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSaveFile>
#include <QWidget>
#include <charconv>

namespace {

constexpr const char* kContentsPage = "index.html";

// True means the file now holds these bytes, whether or not it had to be written. QSaveFile
// replaces the old file only at commit, so a failed write leaves the earlier page whole.
bool WriteIfDifferent(const QString& path, const QByteArray& bytes)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

// The longest int, -2147483648, takes 11 characters, so the buffer always suffices and ec needs no
// check.
std::string IntText(int value)
{
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

void Open(const std::string& page)
{
    OpenWithShell(0, page, "");
}

} // namespace

#include "untResources.h"

std::string HelpFolder()
{
    auto* folders = klom::platform::services().folders;
    // The folder name is joined without a separator, so programFolder has to end with a slash.
    return (folders ? folders->programFolder() : std::string("./")) + "help/";
}

bool InstallHelpPages()
{
    InitKlomResources();
    const QString folder = QString::fromStdString(HelpFolder());
    if (!QDir().mkpath(folder))
        return false;
    QDir source(":/help");
    bool ok = true;
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile page(source.filePath(name));
        // One page that fails does not stop the others; it only turns the result to false.
        if (!page.open(QIODevice::ReadOnly) || !WriteIfDifferent(folder + name, page.readAll()))
            ok = false;
    }
    return ok;
}

std::string HelpContextPage(int context)
{
    const std::string number = IntText(context);
    std::string path = HelpFolder() + "context-" + number + ".html";
    // Context 12 writes context-12.html, which forwards to index.html#context-12. The target is
    // relative, so both pages must stay in the same folder.
    const std::string target = std::string(kContentsPage) + "#context-" + number;
    const std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                             "<meta http-equiv=\"refresh\" content=\"0; url=" +
                             target + "\"><title>KLOM Help</title></head><body><a href=\"" + target +
                             "\">KLOM Help</a></body></html>\n";
    WriteIfDifferent(QString::fromStdString(path), QByteArray::fromStdString(html));
    return path;
}

void ShowHelpContents()
{
    InstallHelpPages();
    Open(HelpFolder() + kContentsPage);
}

void ShowHelpContext(int context)
{
    InstallHelpPages();
    Open(HelpContextPage(context));
}

namespace {

class THelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // A watched object that is no widget skips the loop, and its event goes on as usual.
        for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            bool ok = false;
            const int context = w->property("helpContext").toInt(&ok);
            // An unset property fails the conversion, which tells it apart from a context of 0.
            if (ok) {
                ShowHelpContext(context);
                return true;
            }
        }
        return false;
    }
};

} // namespace

void InstallHelpKey(QObject* application)
{
    // The application is also the filter's parent and deletes it.
    application->installEventFilter(new THelpKeyFilter(application));
}
