#pragma once

#include "hostapp/ModuleLoader.h"

#include <QMainWindow>

class QAction;
class QMdiArea;

// The host application's main window: the multiple-document area where the modules' screens
// open as child windows, and the menu entries that load a module and call its entry.
// It registers itself and its area with HostWindow while it lives.
class HostMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(const QString& moduleDirectory = QString(), QWidget* parent = nullptr);
    ~HostMainWindow() override;

    QMdiArea* mdiArea() const { return m_area; }
    // The entry "Plano de Abastecimento Global" and the loader behind it.
    QAction* planoAbastAction() const { return m_planoAbast; }
    ModuleLoader& planoAbastModule() { return m_planoModule; }

protected:
    // The screens are closed first, so each runs its close handling; one that refuses keeps
    // the host open.
    void closeEvent(QCloseEvent* event) override;

private:
    void openPlanoAbast();

    QMdiArea* m_area = nullptr;
    QAction* m_planoAbast = nullptr;
    ModuleLoader m_planoModule;
};
