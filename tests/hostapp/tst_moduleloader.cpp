#include "base/HostError.h"
#include "host/MessageService.h"
#include "hostapp/HostMainWindow.h"
#include "hostapp/ModuleLoader.h"
#include "widgets/HostWindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The host loads a module at run time and calls its entry, from code and from its menu.
class TestModuleLoader : public QObject
{
    Q_OBJECT

    static int callsOf(ModuleLoader& loader)
    {
        QLibrary lib(loader.fileName());
        auto count = reinterpret_cast<int (*)()>(lib.resolve("IniProcCalls"));
        return count ? count() : -1;
    }

private Q_SLOTS:
    void cleanup() { MessageService::install(nullptr); }

    void loadsAndCallsTheEntry()
    {
        ModuleLoader loader(u"StandInModule"_s);
        loader.setSearchDirectories({u"/nonexistent"_s, QStringLiteral(KIV_TEST_MODULE_DIR)});
        QVERIFY(!loader.isLoaded());
        loader.callEntry();
        QVERIFY(loader.isLoaded());
        QCOMPARE(callsOf(loader), 1);
        loader.callEntry(); // the same loaded module: its state is kept
        QCOMPARE(callsOf(loader), 2);
    }

    void missingModuleOrEntryIsAFailure()
    {
        ModuleLoader missing(u"Pkg_Inexistente"_s);
        missing.setSearchDirectories({QStringLiteral(KIV_TEST_MODULE_DIR)});
        try {
            missing.load();
            QFAIL("a missing module loaded");
        } catch (const HostError& e) {
            QVERIFY(e.message().contains(u"Pkg_Inexistente"_s));
        }
        ModuleLoader loader(u"StandInModule"_s);
        loader.setSearchDirectories({QStringLiteral(KIV_TEST_MODULE_DIR)});
        QVERIFY_THROWS_EXCEPTION(HostError, loader.callEntry("NoSuchEntry"));
    }

    void menuEntryOpensTheModulesScreen()
    {
        auto messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        HostMainWindow window(QStringLiteral(KIV_TEST_MODULE_DIR));
        QCOMPARE(HostWindow::mainWindow(), &window);
        QCOMPARE(HostWindow::mdiArea(), window.mdiArea());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The entry as shown (its Alt key's mark left out).
        QCOMPARE(window.planAction()->text().remove(u'&'), u"Plano de Abastecimento Global"_s);

        // Without the plan module in its places the entry reports the failure.
        window.planModule().setSearchDirectories({u"/nonexistent"_s});
        window.planAction()->trigger();
        QCOMPARE(messages->errors().size(), 1);
        QVERIFY(messages->errors().first().contains(u"Pkg_Kiv33000"_s));

        // The stand-in module behind the menu entry: its screen opens in the document area.
        window.planModule().setModuleName(u"StandInModule"_s);
        window.planModule().setSearchDirectories({QStringLiteral(KIV_TEST_MODULE_DIR)});
        window.planAction()->trigger();
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(window.mdiArea()->subWindowList().first()->widget()->objectName(), u"frmTeste"_s);
        QVERIFY(window.close()); // the child windows close with it
        QVERIFY(window.mdiArea()->subWindowList().isEmpty() ||
                !window.mdiArea()->subWindowList().first()->isVisible());
    }
};

QTEST_MAIN(TestModuleLoader)
#include "tst_moduleloader.moc"
