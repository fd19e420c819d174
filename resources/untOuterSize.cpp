#include "untOuterSize.h"

#include "untFormLayout.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QMargins FrameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

TOuterSize::TOuterSize(QWidget* window, int storedWidth, int storedHeight, QSize leastOuter, QSize leastInner,
                       std::function<void()> onFramed)
    : QObject(window), window_(window), leastOuter_(leastOuter), leastInner_(leastInner),
      onFramed_(std::move(onFramed))
{
    outer_ = StoredSizeOnScreen(storedWidth, storedHeight, leastOuter).expandedTo(leastOuter);
    const QSize least = LeastInner(QSize(0, 0));
    window_->setMinimumSize(least);
    window_->resize(outer_.expandedTo(least));
    window_->installEventFilter(this);
}

QSize TOuterSize::LeastInner(QSize frame) const
{
    QSize least = leastOuter_ - frame;
    if (leastInner_.isValid())
        least = least.expandedTo(leastInner_);
    return least;
}

QSize TOuterSize::Outer() const
{
    if (!framed_)
        return window_->size();
    const QMargins m = FrameOf(window_);
    return window_->size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool TOuterSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show)
            shown_ = true;
        ApplyFrame();
    }
    return QObject::eventFilter(watched, event);
}

void TOuterSize::ApplyFrame()
{
    // A frame that cannot be one (seen while the window manager takes the window on) is
    // waited out.
    if (framed_ || !shown_ || !window_->windowHandle())
        return;
    const QMargins m = FrameOf(window_);
    const auto plausible = [](int side) { return side >= 0 && side <= 100; };
    if (m.isNull() || !plausible(m.left()) || !plausible(m.top()) || !plausible(m.right()) ||
        !plausible(m.bottom()))
        return;
    framed_ = true;
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    const QSize least = LeastInner(frame);
    window_->setMinimumSize(least);
    // The window was centred on the screen by its inner size; it is centred again by its outer
    // one. Giving the place with the size also keeps Qt from sending the position it had before
    // the window manager placed the window, which could put the title bar off the screen.
    const QSize inner = (outer_ - frame).expandedTo(least);
    QRect place(window_->pos(), inner);
    if (const QScreen* screen = window_->screen()) {
        const QRect free = screen->availableGeometry();
        const QSize outer = inner + frame;
        place.moveTopLeft(free.center() - QPoint(outer.width() / 2, outer.height() / 2) +
                          QPoint(m.left(), m.top()));
    }
    window_->setGeometry(place);
    if (onFramed_)
        onFramed_();
}
