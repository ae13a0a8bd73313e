#include "hostapp/HostIcon.h"
#include "hostapp/HostMainWindow.h"

#include "host/MessageService.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "widgets/HelpService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QShortcut>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
// The menu entries of a menu bar or menu, each entry's text beside it.
QList<QAction*> entries(const QWidget& menu)
{
    QList<QAction*> list;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator())
            list << action;
    }
    return list;
}

// A dialog whose user keeps it open when asked to close.
class KeptDialog : public QDialog
{
public:
    using QDialog::QDialog;
    int refusals = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++refusals;
        event->ignore();
    }
};

bool anyOtherWindowVisible(const QWidget* except)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window != except && window->isWindow() && window->isVisible())
            return true;
    }
    return false;
}
} // namespace

// The host's main window as the keyboard reaches it, and leaving it.
class TestHostMainWindow : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<HelpWindowService> help;
    HostMainWindow* window = nullptr;

private Q_SLOTS:
    void init()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        help = std::make_shared<HelpWindowService>();
        HelpService::install(help);
        window = new HostMainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        HelpService::install(nullptr);
        MessageService::install(nullptr);
        QVERIFY(!anyOtherWindowVisible(nullptr));
    }

    // Alt+letter reaches one menu, and one entry within each menu.
    // The windows' icon: the theme's when installed, else the one built into the program.
    void windowIconIsTheApplications()
    {
        const QIcon icon = hostIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    void mnemonicsAreUnique()
    {
        QList<const QWidget*> menus{window->menuBar()};
        for (QAction* action : entries(*window->menuBar()))
            menus << action->menu();
        for (const QWidget* menu : std::as_const(menus)) {
            QStringList seen;
            for (QAction* action : entries(*menu)) {
                const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
                if (mnemonic.isEmpty())
                    continue;
                const QString key = mnemonic.toString();
                QVERIFY2(!seen.contains(key), qPrintable(key + u" in "_s + action->text()));
                seen << key;
            }
        }
    }

    // The report screens' keys are free in the main window's menus.
    void reportKeysDoNotClashWithTheMenus()
    {
        QList<QKeySequence> menuKeys;
        for (QAction* top : entries(*window->menuBar())) {
            for (QAction* action : entries(*top->menu()))
                menuKeys << action->shortcuts();
        }
        TfrmDadosGerRel screen;
        const QList<QShortcut*> screenKeys = screen.findChildren<QShortcut*>();
        QVERIFY(screenKeys.size() >= 4);
        for (const QShortcut* shortcut : screenKeys) {
            QVERIFY2(!menuKeys.contains(shortcut->key()), qPrintable(shortcut->key().toString()));
        }
    }

    void leavingClosesTheHelpWindow_data()
    {
        QTest::addColumn<bool>("bySair");
        QTest::newRow("window closed") << false;
        QTest::newRow("Sair") << true;
    }

    void leavingClosesTheHelpWindow()
    {
        QFETCH(bool, bySair);
        HelpService::current().showHelp(u"Kivhelp.hlp"_s, 10133000);
        QVERIFY(help->window() && help->window()->isVisible());
        if (bySair)
            window->quitAction()->trigger();
        else
            window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!help->window()->isVisible());
        QVERIFY(!anyOtherWindowVisible(window));
    }

    // A preview runs in its own event loop inside a screen's action: leaving closes it, and
    // the host goes once the action has returned.
    void leavingClosesAnOpenPreview()
    {
        QPrintPreviewDialog preview(window);
        bool closedInsidePreview = true;
        QTimer::singleShot(0, window, [&] {
            window->close();
            closedInsidePreview = !window->isVisible();
        });
        preview.exec();
        QVERIFY(!preview.isVisible());
        QVERIFY(!closedInsidePreview);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!anyOtherWindowVisible(window));
    }

    // A dialog that stays open keeps the host open, and is asked once, not again and again.
    void aKeptDialogKeepsTheHost()
    {
        KeptDialog dialog(window);
        QTimer::singleShot(0, window, [&] {
            window->close();
            QTimer::singleShot(50, &dialog, &QDialog::accept);
        });
        dialog.exec();
        QTest::qWait(20);
        QCOMPARE(dialog.refusals, 1);
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestHostMainWindow)
#include "tst_hostmainwindow.moc"
