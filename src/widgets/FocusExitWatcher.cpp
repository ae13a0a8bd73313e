#include "widgets/FocusExitWatcher.h"

#include <QApplication>
#include <QList>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <algorithm>

// Listens once to the application's focus moves and raises the watchers' exits in order,
// innermost first; a per-watcher connection would raise them in creation order instead.
class FocusExitDispatcher : public QObject
{
public:
    static FocusExitDispatcher& instance()
    {
        static FocusExitDispatcher* dispatcher = new FocusExitDispatcher;
        return *dispatcher;
    }

    void add(FocusExitWatcher* w) { m_watchers.append(w); }
    void remove(FocusExitWatcher* w) { m_watchers.removeAll(w); }

private:
    FocusExitDispatcher()
    {
        connect(qApp, &QApplication::focusChanged, this, &FocusExitDispatcher::onFocusChanged);
    }

    // The form a widget belongs to: its MDI child window, else its top-level window. Moving
    // to another form (another MDI child, a dialog) is no exit.
    static const QWidget* formOf(const QWidget* w)
    {
        for (const QWidget* p = w; p; p = p->parentWidget()) {
            if (qobject_cast<const QMdiSubWindow*>(p) || p->isWindow())
                return p;
        }
        return nullptr;
    }

    static int depth(const QWidget* w)
    {
        int n = 0;
        for (; w; w = w->parentWidget())
            ++n;
        return n;
    }

    void onFocusChanged(QWidget* old, QWidget* now)
    {
        if (!old || !now)
            return;
        // An exit handler putting the focus back: the control the focus was moving to only
        // held it for a moment, so leaving it again is no exit of its own.
        if (!m_targets.isEmpty() && m_targets.last() == old)
            return;
        // The child window's frame only passes the focus on: a click on a control that takes
        // no focus (a flat button) hands it to the frame, which gives it straight back to the
        // control that had it, and Tab past the last control of the form goes through the
        // frame to the first one. The move is judged once the frame has passed the focus on,
        // as a move from the control that had it before. (Running the exits on the way into
        // the frame made a failed check put the focus back while the frame was still handing
        // it on, and the two went on taking it from each other without end.)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(now)) {
            QWidget* passedTo = QApplication::focusWidget();
            if (passedTo == frame || !passedTo) {
                m_throughFrame = frame;
                m_beforeFrame = old;
                return;
            }
            // The frame passed the focus on before this move reached here.
            now = passedTo;
        } else if (m_throughFrame && old == m_throughFrame) {
            old = m_beforeFrame;
            m_throughFrame = nullptr;
            m_beforeFrame = nullptr;
            if (!old)
                return;
        }
        if (old == now)
            return;
        QList<QPointer<FocusExitWatcher>> leaving;
        for (FocusExitWatcher* w : std::as_const(m_watchers)) {
            if (w->m_watched && w->contains(old) && !w->contains(now) &&
                formOf(now) == formOf(w->m_watched))
                leaving.append(w);
        }
        std::stable_sort(leaving.begin(), leaving.end(), [](const auto& a, const auto& b) {
            return depth(a->m_watched) > depth(b->m_watched);
        });
        m_targets.append(now);
        const auto done = qScopeGuard([this] { m_targets.removeLast(); });
        for (const QPointer<FocusExitWatcher>& w : std::as_const(leaving)) {
            // An earlier exit handler of the same move may have put the focus back.
            if (!w || QApplication::focusWidget() != now)
                return;
            Q_EMIT w->Exit();
        }
    }

    QList<FocusExitWatcher*> m_watchers;
    QList<QPointer<QWidget>> m_targets; // where the moves being dispatched go, outermost first
    // A move the child window's frame is passing on: the frame, and the control before it.
    QPointer<QMdiSubWindow> m_throughFrame;
    QPointer<QWidget> m_beforeFrame;
};

FocusExitWatcher::FocusExitWatcher(QWidget* watched) : QObject(watched), m_watched(watched)
{
    FocusExitDispatcher::instance().add(this);
}

FocusExitWatcher::~FocusExitWatcher()
{
    FocusExitDispatcher::instance().remove(this);
}

bool FocusExitWatcher::contains(const QWidget* widget) const
{
    return widget && m_watched && (widget == m_watched || m_watched->isAncestorOf(widget));
}
