#include "widgets/HostWindow.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
QPointer<QMainWindow>& mainSlot()
{
    static QPointer<QMainWindow> window;
    return window;
}
QPointer<QMdiArea>& areaSlot()
{
    static QPointer<QMdiArea> area;
    return area;
}
} // namespace

void HostWindow::setMainWindow(QMainWindow* window)
{
    mainSlot() = window;
}

QMainWindow* HostWindow::mainWindow()
{
    return mainSlot();
}

void HostWindow::setMdiArea(QMdiArea* area)
{
    areaSlot() = area;
}

QMdiArea* HostWindow::mdiArea()
{
    return areaSlot();
}

QMdiSubWindow* HostWindow::addChild(QWidget* form)
{
    QMdiArea* area = mdiArea();
    if (!area || !form)
        return nullptr;
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

QMdiSubWindow* HostWindow::subWindowOf(const QWidget* form)
{
    for (QWidget* p = form ? form->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    }
    return nullptr;
}
