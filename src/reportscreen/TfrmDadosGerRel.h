#pragma once

#include "host/TMessages.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QKeySequence;
class QFrame;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class ReportDialogs;
class ReportEngine;
class TButtonFlat;
class TReportDesignerDialog;

// The host's base report screen: the frame every report screen derives from (a report
// panel with the report-name combo box, a menu panel with the print, preview, save-as and
// report-edit buttons, the report designer dialog rpddPadrao, the message tables), shown as a
// child window of the host's document area.
//
// Two-phase creation, because a virtual call from a constructor does not reach the derived
// screen: the host constructs the screen and then calls Create(), which runs FormCreate.
// Activating its child window (the first show included; not the main window regaining the
// focus from a message box) runs FormActivate; closing runs
// FormClose, whose close action decides what happens to the window (a close while a report
// action works is refused before FormClose). Every event goes through the host's failure
// handler.
//
// Frame (client area 536 x 378): panMenu 536 x 27 across the top, grbDadosRel 536 x 351
// below it; lblCodTela stands at the right end of panMenu, right of the buttons.
class TfrmDadosGerRel : public QWidget
{
    Q_OBJECT

public:
    enum class CloseAction { None, Hide, Free, Minimize };

    explicit TfrmDadosGerRel(QWidget* parent = nullptr);
    ~TfrmDadosGerRel() override;

    // Runs FormCreate once (a failure is reported; the screen stays created).
    void Create();
    // Shows the screen in the host's document area (a top-level window without one), brings
    // it to the front and activates it.
    void Show();
    void setNormalState(); // restores a minimised or maximised screen
    bool Close();          // closes the screen's child window; false when the close was refused
    QMdiSubWindow* subWindow() const;

    // Help (F1): the help file and context of the screen.
    QString HelpFile() const { return m_helpFile; }
    void setHelpFile(const QString& file) { m_helpFile = file; }
    int HelpContext() const { return m_helpContext; }
    void setHelpContext(int context) { m_helpContext = context; }

    // The two controls a generation run locks while it works: the report-name combo box
    // (no other report can be picked mid-run) and the menu panel with the four action
    // buttons (no second action can start).
    void lockReportControls(bool locked);

    // The reports directory of every screen created from now on (empty: the engine's default).
    static void setReportsDirectory(const QString& directory);
    static QString reportsDirectory();
    // What gives a new screen its report dialogs (default: the desktop dialogs). Tests and the
    // batch mode install a factory of windowless ones.
    using DialogsFactory = std::function<std::shared_ptr<ReportDialogs>(QWidget* screen)>;
    static DialogsFactory setDialogsFactory(DialogsFactory factory);

    // --- Inherited components ---
    QLabel* lblCodTela = nullptr;
    QGroupBox* grbDadosRel = nullptr;
    QFrame* bvlSeparator = nullptr;
    QFrame* panRelat = nullptr;
    QLabel* lblRelat = nullptr;
    QComboBox* cbbReportNames = nullptr;
    QFrame* panMenu = nullptr;
    QLabel* lblCodRel = nullptr;
    TButtonFlat* sbtPrint = nullptr;
    TButtonFlat* sbtPreview = nullptr;
    TButtonFlat* sbtSalvarComo = nullptr;
    TButtonFlat* sbtReportEdit = nullptr;
    TMessages msgPadrao;
    TMessages msgMensagens;
    TReportDesignerDialog* rpddPadrao = nullptr;
    QMenu* ppmEditReport = nullptr;
    QMenu* ppmSalvarRelatorio = nullptr;
    // The save dialog svdSaveReport is the askSaveFileName of rpddPadrao's report dialogs.

    // --- Handlers; a derived screen calls these first (create, activate) or last ---
    virtual void FormCreate(QObject* sender);
    virtual void FormActivate(QObject* sender);
    virtual void FormClose(QObject* sender, CloseAction& action);
    virtual void sbtPrintClick(QObject* sender);
    virtual void sbtPreviewClick(QObject* sender);
    virtual void sbtSalvarComoClick(QObject* sender);
    virtual void sbtReportEditClick(QObject* sender);

    bool isCreated() const { return m_created; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildFrame();
    // Ctrl+<key> for a report action while the focus is on this screen, shown in its tip.
    void addActionShortcut(TButtonFlat* button, const QString& tip, const QKeySequence& keys);
    void buildMenu();
    void fillReportNames();
    void chooseReport();
    void activateIfNeeded();
    void watchDocumentArea();
    // Runs one of rpddPadrao's actions. While it works the screen refuses to close: the
    // engine and the derived screen's generation run (which lets events through at each
    // leg) would otherwise go on inside a screen already released.
    void runReportAction(void (ReportEngine::*action)());

    QString m_helpFile;
    int m_helpContext = 0;
    bool m_created = false;
    bool m_active = false; // the screen's child window is the active one
    bool m_shownOnce = false;
    QPointer<QMdiArea> m_watchedArea;
    bool m_inShow = false;   // Show() activates the screen itself, once it is up
    int m_reportActions = 0; // report actions under way
};
