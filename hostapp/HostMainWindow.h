#pragma once

#include "hostapp/ModuleLoader.h"

#include <QMainWindow>

class QAction;
class QMdiArea;

// The host application's main window: the multiple-document area where the modules' screens
// open as child windows, and the menu entries that load a module and call its entry.
// It registers itself and its area with HostWindow while it lives, and opens at the size the
// user last gave it. Each menu and entry has its own Alt key (Alt+R, Alt+J, Alt+A).
class HostMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(const QString& moduleDirectory = QString(), QWidget* parent = nullptr);
    ~HostMainWindow() override;

    QMdiArea* mdiArea() const { return m_area; }
    // The entry "Plano de Abastecimento Global" and the loader behind it.
    QAction* planAction() const { return m_planoAbast; }
    ModuleLoader& planModule() { return m_planoModule; }
    // "Sair": closes the host as its window's close button does.
    QAction* quitAction() const { return m_quit; }
    // The About box's text: what the program is, its version and the commit it was built from.
    static QString aboutText();

protected:
    // The screens are closed first, so each runs its close handling; one that refuses keeps
    // the host open. Then every other window of the program goes too (the help window, a
    // preview), so that leaving the host ends the process.
    //
    // A modal dialog (a preview, a print dialog) runs its own event loop inside a screen's
    // action: it is closed, and the host closes once that action has returned, so that no
    // screen is freed while its action is still running.
    void closeEvent(QCloseEvent* event) override;

private:
    void openPlanoAbast();
    // Closes the visible modal dialogs; whether there was one. One that refuses stays.
    bool closeModalDialogs();
    void closeOtherWindows();
    // The event-loop level of the dialog that was closed; the host waits to be below it.
    int m_dialogLoopLevel = 0;

    QMdiArea* m_area = nullptr;
    QAction* m_planoAbast = nullptr;
    QAction* m_quit = nullptr;
    ModuleLoader m_planoModule;
};
