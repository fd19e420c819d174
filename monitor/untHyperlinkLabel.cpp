/*
 * A label that acts as a link: a left click or Return, Enter or Space leads to follow(), which
 * opens the stored address.
 */
#include "untHyperlinkLabel.h"

#include "untServices.h"

#include <QKeyEvent>
#include <QMouseEvent>

THyperlinkLabel::THyperlinkLabel(const QString& text, std::string address, QWidget* parent)
    : QLabel(text, parent), address_(std::move(address))
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
    // Lets the Tab key reach the label; without focus, keyPressEvent would get no keys.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QString::fromStdString(address_));
}

void THyperlinkLabel::follow()
{
    // The address is the program's own, fixed when it is built; it goes to the desktop's
    // opener as one argument.
    OpenWithShell(0, address_, "");
}

void THyperlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label after a press cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        follow();
    QLabel::mouseReleaseEvent(event);
}

void THyperlinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        follow();
        // Skipping the base class keeps the key from going on to the parent widget.
        return;
    }
    QLabel::keyPressEvent(event);
}
