#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

// Redraws the widgets that a step of long work changed, at the display's pace: at once when
// the last redraw is a frame old, otherwise marked for the next event dispatch, so that a
// step repeated thousands of times a second costs a repaint only once per frame and the
// state shown is never older than the last dispatch. Nothing else of the window is redrawn.
class PaintPacer
{
public:
    using Clock = std::function<qint64()>; // monotonic milliseconds

    static constexpr int frameMs = 16;

    PaintPacer();

    // Replaces the clock (tests); null restores the monotonic one.
    void setClock(Clock clock);

    // `widget` changed since the last redraw.
    void changed(QWidget* widget);
    bool hasChanges() const { return !m_changed.isEmpty(); }

    // Redraws what changed: now when `now` is set or a frame has passed since the last
    // redraw, else at the next event dispatch. A widget whose ancestor is redrawn too is
    // drawn with it.
    void repaint(bool now = false);
    // A redraw of the whole window took place: what changed is shown, the frame restarts.
    void painted();

private:
    Clock m_clock;
    qint64 m_last = 0;
    bool m_paintedOnce = false;
    QList<QPointer<QWidget>> m_changed;
};
