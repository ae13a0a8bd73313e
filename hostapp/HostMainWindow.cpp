#include "hostapp/HostMainWindow.h"

#include "host/UncaughtFailure.h"
#include "widgets/HelpService.h"
#include "widgets/HostWindow.h"
#include "widgets/WindowPlacement.h"

#include "hostapp/BuildCommit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

HostMainWindow::HostMainWindow(const QString& moduleDirectory, QWidget* parent)
    : QMainWindow(parent), m_planoModule(u"Pkg_Kiv33000"_s)
{
    setObjectName(u"HostMainWindow"_s);
    // The window system adds the program's name (the application's display name, "Kiv"):
    // "Comissaria — Kiv".
    setWindowTitle(u"Comissaria"_s);
    resize(1024, 720);
    WindowPlacement::remember(this, objectName());
    m_planoModule.setSearchDirectories(ModuleLoader::defaultSearchDirectories(moduleDirectory));

    m_area = new QMdiArea(this);
    m_area->setObjectName(u"mdiArea"_s);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);

    QMenu* reports = menuBar()->addMenu(u"&Relatórios"_s);
    m_planoAbast = reports->addAction(u"&Plano de Abastecimento Global"_s);
    m_planoAbast->setObjectName(u"actPlanoAbast"_s);
    connect(m_planoAbast, &QAction::triggered, this, &HostMainWindow::openPlanoAbast);
    reports->addSeparator();
    m_quit = reports->addAction(u"&Sair"_s, QKeySequence::Quit, this, &QWidget::close);

    QMenu* windows = menuBar()->addMenu(u"&Janela"_s);
    windows->addAction(u"&Cascata"_s, m_area, &QMdiArea::cascadeSubWindows);
    windows->addAction(u"&Lado a lado"_s, m_area, &QMdiArea::tileSubWindows);
    windows->addAction(u"&Fechar todas"_s, m_area, &QMdiArea::closeAllSubWindows);

    QMenu* help = menuBar()->addMenu(u"&Ajuda"_s);
    help->addAction(u"&Plano de Abastecimento Global"_s, this, [] {
        guarded([] { HelpService::current().showHelp(u"Kivhelp.hlp"_s, 10133000); });
    });
    help->addAction(u"&Sobre"_s, this,
                    [this] { QMessageBox::about(this, u"Sobre"_s, aboutText()); });
    statusBar();

    HostWindow::setMainWindow(this);
    HostWindow::setMdiArea(m_area);
}

QString HostMainWindow::aboutText()
{
    return u"Kiv - retaguarda de comissaria aérea.\nMódulo KIV33000: Plano de Abastecimento "
           u"Global.\n\nVersão %1 (commit %2)."_s.arg(QStringLiteral(KIV_VERSION),
                                                      QStringLiteral(KIV_BUILD_COMMIT));
}

HostMainWindow::~HostMainWindow()
{
    if (HostWindow::mainWindow() == this) {
        HostWindow::setMainWindow(nullptr);
        HostWindow::setMdiArea(nullptr);
    }
}

void HostMainWindow::openPlanoAbast()
{
    // The entry's own failures (and a module that cannot be loaded) reach the host's handler.
    guarded([this] { m_planoModule.callEntry("IniProc"); });
}

bool HostMainWindow::closeModalDialogs()
{
    bool closed = false;
    // Each dialog closed unveils the one under it, if any; one that refuses ends the round.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == this || modal == previous)
            break;
        modal->close();
        previous = modal;
        closed = true;
    }
    return closed;
}

void HostMainWindow::closeOtherWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window->isWindow() && window->isVisible())
            window->close();
    }
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    const int loopLevel = QThread::currentThread()->loopLevel();
    if (closeModalDialogs()) {
        m_dialogLoopLevel = loopLevel;
        // A dialog that refused (its user kept it) keeps the host open, as a screen does.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != this) {
            m_dialogLoopLevel = 0;
            event->ignore();
            return;
        }
    }
    if (m_dialogLoopLevel > 0 && loopLevel >= m_dialogLoopLevel) {
        // Still inside the dialog's loop: asked again once the action has returned.
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    m_dialogLoopLevel = 0;

    m_area->closeAllSubWindows();
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    closeOtherWindows();
    event->accept();
}
