#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QMessageBox>

namespace klom::qt {

namespace {

// Every message box is also logged (off unless QT_LOGGING_RULES="klom.dialogs.info=true"), so
// a session without a screen can tell what the program said.
Q_LOGGING_CATEGORY(lcDialogs, "klom.dialogs", QtWarningMsg)

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The program's windows stay on top of everything, so its boxes must too.
QWidget* DialogParent()
{
    return QApplication::activeModalWidget();
}

} // namespace

QString MessageDisplayText(const std::string& text)
{
    QString shown = Q(text);
    shown.replace(QStringLiteral("\n\r\n\r"), QStringLiteral("\n\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

bool QtDialogs::message(platform::MessageKind kind, const std::string& text, const std::string& caption)
{
    qCInfo(lcDialogs).noquote() << MessageDisplayText(text);
    QMessageBox box(DialogParent());
    box.setWindowTitle(Q(caption));
    box.setText(MessageDisplayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (kind) {
    case platform::MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case platform::MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case platform::MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case platform::MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (kind == platform::MessageKind::Confirmation) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

std::optional<std::string> QtDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                               const std::string& initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogParent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(initial), &ok);
    if (!ok)
        return std::nullopt;
    return text.toStdString();
}

namespace {

// A chooser's answer: nullopt when it was cancelled (Qt answers an empty name).
std::optional<std::string> Chosen(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

} // namespace

std::optional<std::string> QtDialogs::openFileName(const std::string& caption, const std::string& filter,
                                                   const std::string& initial)
{
    return Chosen(QFileDialog::getOpenFileName(DialogParent(), Q(caption), Q(initial), Q(filter)));
}

std::optional<std::string> QtDialogs::saveFileName(const std::string& caption, const std::string& filter,
                                                   const std::string& initial)
{
    return Chosen(QFileDialog::getSaveFileName(DialogParent(), Q(caption), Q(initial), Q(filter)));
}

std::optional<std::string> QtDialogs::folderName(const std::string& caption, const std::string& initial)
{
    return Chosen(QFileDialog::getExistingDirectory(DialogParent(), Q(caption), Q(initial)));
}

std::optional<unsigned> QtDialogs::colour(unsigned initial)
{
    // A Windows colour value holds red in the low byte, blue in the third.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, DialogParent());
    if (!chosen.isValid())
        return std::nullopt;
    return static_cast<unsigned>(chosen.red()) | (static_cast<unsigned>(chosen.green()) << 8) |
           (static_cast<unsigned>(chosen.blue()) << 16);
}

} // namespace klom::qt
