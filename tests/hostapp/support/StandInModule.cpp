// A stand-in screen module for the host's tests: its entry counts its calls and opens a
// child window through the host's shared library, as a real module does.
#include "widgets/HostWindow.h"

#include <QLabel>
#include <QMdiSubWindow>

namespace {
int calls = 0;
}

extern "C" Q_DECL_EXPORT void IniProc()
{
    ++calls;
    auto* form = new QLabel(QStringLiteral("tela de teste"));
    form->setObjectName(QStringLiteral("frmTeste"));
    form->setWindowTitle(QStringLiteral("Tela de teste"));
    if (QMdiSubWindow* sub = HostWindow::addChild(form))
        sub->show();
    else
        form->show();
}

extern "C" Q_DECL_EXPORT int IniProcCalls()
{
    return calls;
}
