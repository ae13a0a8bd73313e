#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace {
struct CursorState
{
    bool busy = false;
    BusyCursor::Applier applier;
};

CursorState& state()
{
    static CursorState s;
    return s;
}
} // namespace

void BusyCursor::setBusy(bool busy)
{
    CursorState& s = state();
    if (s.busy == busy)
        return;
    s.busy = busy;
    if (s.applier)
        s.applier(busy);
}

bool BusyCursor::isBusy()
{
    return state().busy;
}

BusyCursor::Applier BusyCursor::install(Applier applier)
{
    CursorState& s = state();
    Applier previous = std::move(s.applier);
    // The real cursor follows the state from now on.
    if (previous && s.busy)
        previous(false);
    s.applier = std::move(applier);
    if (s.applier && s.busy)
        s.applier(true);
    return previous;
}

BusyCursor::Applier BusyCursor::overrideCursorApplier()
{
    return [](bool busy) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (busy)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::restoreOverrideCursor();
    };
}
