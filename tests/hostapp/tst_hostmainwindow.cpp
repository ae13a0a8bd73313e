#include "hostapp/HostIcon.h"
#include "hostapp/HostMainWindow.h"

#include "hostapp/BuildCommit.h"

#include "host/MessageService.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "widgets/HelpService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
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

    // The windows' icon: the theme's when installed, else the one built into the program.
    void windowIconIsTheApplications()
    {
        const QIcon icon = hostIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    // Every menu of the menu bar, and every entry of each menu and sub-menu, has its Alt key,
    // none twice in one menu.
    void everyMenuHasItsOwnMnemonic()
    {
        QList<const QWidget*> menus{window->menuBar()};
        for (qsizetype i = 0; i < menus.size(); ++i) {
            QStringList seen;
            for (QAction* action : entries(*menus.at(i))) {
                const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
                QVERIFY2(!mnemonic.isEmpty(), qPrintable(action->text()));
                const QString key = mnemonic.toString();
                QVERIFY2(!seen.contains(key), qPrintable(key + u" in "_s + action->text()));
                seen << key;
                if (action->menu())
                    menus << action->menu();
            }
        }
        QVERIFY(menus.size() >= 4);
    }

    // Alt and the letter open the menu, as a planner opens it from the keyboard.
    void altOpensTheMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+R") << int(Qt::Key_R) << u"Relatórios"_s;
        QTest::newRow("Alt+J") << int(Qt::Key_J) << u"Janela"_s;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << u"Ajuda"_s;
    }

    void altOpensTheMenu()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        QMenu* opened = nullptr;
        for (QAction* action : entries(*window->menuBar()))
            if (action->text().remove(u'&') == menu)
                opened = action->menu();
        QVERIFY(opened);
        QTest::keyClick(window, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(opened->isVisible());
        QTest::keyClick(opened, Qt::Key_Escape);
        QTRY_VERIFY(!opened->isVisible());
    }

    // "Sobre" names the program's version and the commit it was built from.
    void aboutBoxShowsVersionAndCommit()
    {
        QAction* about = nullptr;
        for (QAction* top : entries(*window->menuBar()))
            for (QAction* action : entries(*top->menu()))
                if (action->text() == u"&Sobre")
                    about = action;
        QVERIFY(about);
        QString text;
        QTimer::singleShot(0, window, [&text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->close();
            }
        });
        about->trigger();
        QVERIFY2(text.contains(u"Versão " KIV_VERSION), qPrintable(text));
        const QString commit = QStringLiteral(KIV_BUILD_COMMIT);
        QVERIFY2(text.contains(u"commit "_s + commit), qPrintable(text));
        // Built from a git checkout (the suite's and the CI's are), the commit is the one
        // checked out when the build was configured: a hexadecimal abbreviation.
        if (QFileInfo::exists(QStringLiteral(KIV_SOURCE_DIR "/.git")))
            QVERIFY2(QRegularExpression(u"^[0-9a-f]{7,}$"_s).match(commit).hasMatch(),
                     qPrintable(commit));
    }

    // Resized and closed, the main window opens at that size the next time.
    void remembersItsSize()
    {
        // Another size than the one it opened at (the test's home keeps it between runs).
        const QSize chosen = window->size() == QSize(700, 500) ? QSize(720, 520) : QSize(700, 500);
        window->resize(chosen);
        window->close();
        delete window;
        window = new HostMainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), chosen);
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
