#include "appserver/EmbeddedAppServer.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "hostapp/DesktopHost.h"
#include "hostapp/HostMainWindow.h"
#include "plan/RememberedCriteria.h"
#include "screen/PlanScreenDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The desktop host with the real plan module of the build tree: its menu entry finds the
// module beside the program's libraries and opens the plan screen once; the module hands out
// the open screen's controls by what they are for.
class TestPlanModule : public QObject
{
    Q_OBJECT

    static QStringList namesOf(const QList<QCheckBox*>& boxes)
    {
        QStringList names;
        for (const QCheckBox* box : boxes)
            names << (box ? box->objectName() : u"(nenhum)"_s);
        return names;
    }

private Q_SLOTS:
    void menuEntryOpensThePlanScreenOnce()
    {
        auto messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        Zelkor::environment().filiProc = QString();
        Zelkor::environment().web.url = QString();
        startEmbeddedAppServer();

        HostMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.planAction()->trigger();
        QVERIFY2(messages->entries().isEmpty(), qPrintable(messages->texts().join(u'\n')));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* sub = window.mdiArea()->subWindowList().first();
        QCOMPARE(sub->widget()->objectName(), u"frmPlanoAbast"_s);
        QVERIFY(sub->isVisible());
        QCOMPARE(window.mdiArea()->activeSubWindow(), sub);

        sub->showMinimized();
        window.planAction()->trigger(); // the same screen, back in normal state
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QVERIFY(!(sub->windowState() & Qt::WindowMinimized));

        QVERIFY(window.close());
        QTRY_VERIFY(window.mdiArea()->subWindowList().isEmpty());
        stopEmbeddedAppServer();
        MessageService::install(nullptr);
    }

    void driverHandsOutTheOpenScreensControls()
    {
        MessageService::install(std::make_shared<RecordingMessageService>());
        Zelkor::environment().filiProc = QString();
        Zelkor::environment().web.url = QString();
        startEmbeddedAppServer();
        HostMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto driverOf = reinterpret_cast<PlanScreenDriver::Entry>(
            window.planModule().entry(PlanScreenDriver::entryName));
        QVERIFY(driverOf);
        QCOMPARE(driverOf(), nullptr); // no screen open yet

        window.planAction()->trigger();
        const std::unique_ptr<PlanScreenDriver> driver(driverOf());
        QVERIFY(driver);
        QWidget* screen = driver->screen();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), u"frmPlanoAbast"_s);
        // Each control is the screen's own, the one of that component name.
        const QList<std::pair<QWidget*, QString>> controls = {
            {driver->branchField(), u"medCdFilial"_s},
            {driver->dateField(), u"depDataRef"_s},
            {driver->everyPeriodBox(), u"chbtodas"_s},
            {driver->dailyBox(), u"chbdiaria"_s},
            {driver->companyGrid(), u"dbgCompanhia"_s},
            {driver->reportBox(), u"cbbReportNames"_s},
            {driver->saveAsButton(), u"sbtSalvarComo"_s},
            {driver->printButton(), u"sbtPrint"_s},
            {driver->previewButton(), u"sbtPreview"_s},
            {driver->reportEditButton(), u"sbtReportEdit"_s},
            {driver->busyPanel(), u"panAnim"_s},
            {driver->cancelButton(), u"sbtCancelPV"_s},
            {driver->progressBar(), u"pgbAgrupServ"_s},
        };
        for (const auto& [control, name] : controls) {
            QVERIFY2(control && control->objectName() == name, qPrintable(name));
            QVERIFY2(screen->isAncestorOf(control), qPrintable(name));
        }
        QCOMPARE(namesOf(driver->companyTypeBoxes()),
                 (QStringList{u"chbnacional"_s, u"chbinternacional"_s}));
        QCOMPARE(namesOf(driver->profileBoxes()), (QStringList{u"chbregular"_s, u"chbextras"_s}));
        QCOMPARE(namesOf(driver->serviceBoxes()), (QStringList{u"chbrefeicao"_s, u"chbmiscelanea"_s,
                                                               u"chbhanding"_s, u"chbManuseio"_s}));
        QCOMPARE(namesOf(driver->weekdayBoxes()),
                 (QStringList{u"chbdom"_s, u"chbseg"_s, u"chbter"_s, u"chbqua"_s, u"chbqui"_s,
                              u"chbsex"_s, u"chbsab"_s}));
        QVERIFY(!driver->companyCell(u"ZZZZ"_s).isValid());

        // Once the screen is released the driver hands out nothing.
        QVERIFY(window.close());
        QTRY_VERIFY(!driver->screen());
        QCOMPARE(driver->branchField(), nullptr);
        QVERIFY(driver->serviceBoxes().isEmpty());
        QVERIFY(!driver->companyCell(u"0105"_s).isValid());
        stopEmbeddedAppServer();
        MessageService::install(nullptr);
    }

    // The plan's settings the desktop reads reach the module's screen: with LembrarCriterios
    // it opens on the criteria kept in the user's file.
    void desktopSettingsReachThePlanScreen()
    {
        MessageService::install(std::make_shared<RecordingMessageService>());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"kivhost.ini"_s);
        RememberedCriteria kept;
        kept.checkedBoxes = {Chb::chbnacional, Chb::chbinternacional, Chb::chbextras,
                             Chb::chbrefeicao, Chb::chbtodas};
        kept.save(file);
        startEmbeddedAppServer();
        HostMainWindow window;
        const std::optional<HostSettings> settings = prepareDesktop(
            file, QString(), {{u"LembrarCriterios"_s, u"S"_s}, {u"FiliProc"_s, QString()}},
            window.planModule());
        QVERIFY(settings);
        settings->apply();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.planAction()->trigger();
        auto driverOf = reinterpret_cast<PlanScreenDriver::Entry>(
            window.planModule().entry(PlanScreenDriver::entryName));
        const std::unique_ptr<PlanScreenDriver> driver(driverOf());
        QVERIFY(driver);
        QVERIFY(!driver->profileBoxes().at(0)->isChecked()); // regular
        QVERIFY(driver->profileBoxes().at(1)->isChecked());  // extras
        QVERIFY(window.close());
        QTRY_VERIFY(!driver->screen());
        stopEmbeddedAppServer();
        MessageService::install(nullptr);
    }
};

QTEST_MAIN(TestPlanModule)
#include "tst_planmodule.moc"
