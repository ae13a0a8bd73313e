#include "appserver/EmbeddedAppServer.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "hostapp/HostMainWindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The desktop host with the real plan module of the build tree: its menu entry finds the
// module beside the program's libraries and opens the plan screen once.
class TestPlanModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuEntryOpensThePlanScreenOnce()
    {
        auto messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        Zelkor::setFiliProc(QString());
        Zelkor::setWebURL(QString());
        startEmbeddedAppServer();

        HostMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.planoAbastAction()->trigger();
        QVERIFY2(messages->entries().isEmpty(), qPrintable(messages->texts().join(u'\n')));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* sub = window.mdiArea()->subWindowList().first();
        QCOMPARE(sub->widget()->objectName(), u"frmPlanoAbast"_s);
        QVERIFY(sub->isVisible());
        QCOMPARE(window.mdiArea()->activeSubWindow(), sub);

        sub->showMinimized();
        window.planoAbastAction()->trigger(); // the same screen, back in normal state
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QVERIFY(!(sub->windowState() & Qt::WindowMinimized));

        QVERIFY(window.close());
        QTRY_VERIFY(window.mdiArea()->subWindowList().isEmpty());
        stopEmbeddedAppServer();
        MessageService::install(nullptr);
    }
};

QTEST_MAIN(TestPlanModule)
#include "tst_planmodule.moc"
