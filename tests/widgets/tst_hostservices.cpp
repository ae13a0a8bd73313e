#include "base/HostError.h"
#include "host/MessageService.h"
#include "widgets/BusyCursor.h"
#include "widgets/FocusExitWatcher.h"
#include "widgets/HelpService.h"
#include "widgets/HostWindow.h"
#include "widgets/QtMessageBoxService.h"
#include "widgets/Showavi.h"
#include "widgets/TButtonFlat.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The small services of the host's widget library: focus exits, the wait animation, the busy
// cursor, help, the flat button, the document area and the message boxes.
class TestHostServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { MessageService::install(nullptr); }

    void exitsRunInnermostFirstAndStopWhenTheFocusIsPutBack()
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* panel = new QFrame(&form);
        auto* code = new QLineEdit(panel);
        (new QVBoxLayout(panel))->addWidget(code);
        auto* date = new QLineEdit(&form);
        layout->addWidget(panel);
        layout->addWidget(date);
        // The panel's watcher is made first: the order of exits must not depend on it.
        auto* panelExit = new FocusExitWatcher(panel);
        auto* codeExit = new FocusExitWatcher(code);
        auto* dateExit = new FocusExitWatcher(date);
        QStringList exits;
        bool putBack = false;
        connect(panelExit, &FocusExitWatcher::Exit, this, [&] { exits << u"panel"_s; });
        connect(dateExit, &FocusExitWatcher::Exit, this, [&] { exits << u"date"_s; });
        connect(codeExit, &FocusExitWatcher::Exit, this, [&] {
            exits << u"code"_s;
            if (putBack)
                code->setFocus();
        });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        code->setFocus();
        date->setFocus();
        QCOMPARE(exits, (QStringList{u"code"_s, u"panel"_s}));

        putBack = true;
        code->setFocus();
        exits.clear();
        QTest::keyClick(code, Qt::Key_Tab);
        // Neither the panel nor the date, which held the focus only for a moment.
        QCOMPARE(exits, QStringList{u"code"_s});
        QVERIFY(code->hasFocus());
        putBack = false;
        QTest::keyClick(code, Qt::Key_Tab);
        QTest::keyClick(date, Qt::Key_Backtab);
        QCOMPARE(exits, (QStringList{u"code"_s, u"code"_s, u"panel"_s, u"date"_s}));

        // Another window taking the focus (a message box) is no exit.
        exits.clear();
        QLineEdit elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QCOMPARE(exits, QStringList());
    }

    void waitAnimationNestsOverTheMainWindow()
    {
        QCOMPARE(ShowAviDepth(), 0);
        ActiveShowAvi(TShowAvi::CopyFile); // no main window: only counted
        QVERIFY(!ShowAviWidget());
        DeactiveShowAvi();

        QMainWindow main;
        main.resize(800, 600);
        HostWindow::setMainWindow(&main);
        main.show();
        ActiveShowAvi(TShowAvi::CopyFile);
        QWidget* avi = ShowAviWidget();
        QVERIFY(avi);
        QCOMPARE(avi->parentWidget(), &main);
        QVERIFY(avi->isVisible());
        QVERIFY(main.rect().contains(avi->geometry()));
        ActiveShowAvi(TShowAvi::CopyFile);
        DeactiveShowAvi();
        QCOMPARE(ShowAviWidget(), avi); // the inner pair leaves it up
        DeactiveShowAvi();
        QVERIFY(!ShowAviWidget());
        DeactiveShowAvi(); // unpaired: nothing happens
        QCOMPARE(ShowAviDepth(), 0);
        try {
            ShowAviScope scope(TShowAvi::CopyFile);
            throw HostError(u"falha"_s);
        } catch (const HostError&) {
        }
        QCOMPARE(ShowAviDepth(), 0);
        HostWindow::setMainWindow(nullptr);
    }

    void busyCursorIsASetting()
    {
        QList<bool> applied;
        BusyCursor::install([&](bool busy) { applied << busy; });
        BusyCursor::setBusy(true);
        BusyCursor::setBusy(true);
        QVERIFY(BusyCursor::isBusy());
        BusyCursor::setBusy(false);
        QCOMPARE(applied, (QList<bool>{true, false}));
        BusyCursor::install(BusyCursor::overrideCursorApplier());
        {
            BusyCursorScope scope;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
        BusyCursor::install(nullptr);
    }

    void helpShowsThePageOfTheContext()
    {
        HelpService::setHelpDirectory(QStringLiteral(KIV_SOURCE_DIR "/help"));
        QVERIFY(HelpService::pageFor(10133000).endsWith(u"/10133000.html"_s));
        QVERIFY(HelpService::pageFor(1).isEmpty());
        HelpWindowService help;
        help.showHelp(u"Kivhelp.hlp"_s, 10133000);
        auto* browser = qobject_cast<QTextBrowser*>(help.window());
        QVERIFY(browser && browser->isVisible());
        QVERIFY(browser->toPlainText().contains(u"Plano de Abastecimento Global"_s));
        help.showHelp(u"Kivhelp.hlp"_s, 1);
        QCOMPARE(help.window(), browser); // one window, reused
        QVERIFY(browser->toPlainText().contains(u"contexto 1"_s));
        HelpService::setHelpDirectory(QString());
    }

    void flatButtonClicksRunGuarded()
    {
        auto messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        QWidget form;
        auto* edit = new QLineEdit(&form);
        auto* button = new TButtonFlat(&form);
        button->move(0, 40);
        button->setCaption(u"Cancelar"_s);
        int clicks = 0;
        button->OnClick = [&](QObject* sender) {
            QCOMPARE(sender, button);
            if (++clicks == 2)
                throw HostError(u"não deu"_s);
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(messages->errors(), QStringList{u"não deu"_s});
        QVERIFY(edit->hasFocus()); // pressing it leaves the focus where it was
    }

    void childWindowsGoIntoTheDocumentArea()
    {
        QMainWindow main;
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        HostWindow::setMdiArea(area);
        auto* form = new QWidget;
        form->setWindowTitle(u"Tela"_s);
        QMdiSubWindow* sub = HostWindow::addChild(form);
        QVERIFY(sub);
        QCOMPARE(HostWindow::subWindowOf(form), sub);
        QCOMPARE(area->subWindowList().size(), 1);
        HostWindow::setMdiArea(nullptr);
        QWidget loose;
        QVERIFY(!HostWindow::addChild(&loose));
    }

    void messageBoxServiceShowsABox()
    {
        QtMessageBoxService boxes;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text() + u'|' + QString::number(int(box->icon()));
            box->accept();
        });
        boxes.showError(u"Filial não cadastrada."_s);
        QCOMPARE(shown, u"Filial não cadastrada.|%1"_s.arg(int(QMessageBox::Critical)));
    }
};

QTEST_MAIN(TestHostServices)
#include "tst_hostservices.moc"
