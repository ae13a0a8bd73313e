#include "widgets/PaintPacer.h"

#include <QElapsedTimer>

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

PaintPacer::PaintPacer() : m_clock(monotonicMs) {}

void PaintPacer::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
    m_paintedOnce = false;
}

void PaintPacer::changed(QWidget* widget)
{
    for (const QPointer<QWidget>& w : std::as_const(m_changed))
        if (w == widget)
            return;
    m_changed.append(widget);
}

void PaintPacer::repaint(bool now)
{
    const qint64 t = m_clock();
    const bool due = now || !m_paintedOnce || t - m_last >= frameMs;
    const auto drawnWithAncestor = [this](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            for (const QPointer<QWidget>& other : std::as_const(m_changed))
                if (other == p)
                    return true;
        return false;
    };
    for (const QPointer<QWidget>& w : std::as_const(m_changed)) {
        if (!w || drawnWithAncestor(w))
            continue;
        // A deferred widget is drawn by the dispatch that follows, with its latest state.
        if (due)
            w->repaint();
        else
            w->update();
    }
    if (due) {
        m_last = t;
        m_paintedOnce = true;
    }
    m_changed.clear();
}

void PaintPacer::painted()
{
    m_changed.clear();
    m_last = m_clock();
    m_paintedOnce = true;
}
