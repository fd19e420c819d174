#pragma once
// The one rule of the window sizes that the options, logs and tools windows keep in the
// settings: the stored size is the outer one, the frame the window manager draws included, and
// the least size is an outer one too. Qt sizes a window without its frame, and the frame is
// known only some events after the window is shown; until then (and where no window manager
// draws a frame) the outer size is the inner one.
#include <QObject>
#include <QSize>

#include <functional>

class QWidget;

class TOuterSize : public QObject {
public:
    // Sizes window to the stored outer size (a size the screen cannot hold gives the least
    // size, side by side), at least leastOuter and at least leastInner (what the window's
    // own layout needs without its frame). onFramed runs once the frame has been taken off.
    TOuterSize(QWidget* window, int storedWidth, int storedHeight, QSize leastOuter,
               QSize leastInner = QSize(), std::function<void()> onFramed = {});

    // The window's size with its frame, as it is to be stored.
    QSize Outer() const;
    // Whether the window manager's frame is known and taken off the inner size.
    bool Framed() const { return framed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFrame();
    QSize LeastInner(QSize frame) const;

    QWidget* window_;
    QSize outer_;
    QSize leastOuter_;
    QSize leastInner_;
    std::function<void()> onFramed_;
    bool shown_ = false;
    bool framed_ = false;
};
