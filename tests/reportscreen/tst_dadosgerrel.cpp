#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "host/MessageService.h"
#include "report/ReportDialogs.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "reportui/QtReportDialogs.h"
#include "reportui/ReportPreviewDialog.h"
#include "reportui/ReportPreviewView.h"
#include "reportui/TReportDesignerDialog.h"
#include "widgets/HelpService.h"
#include "widgets/HostWindow.h"
#include "widgets/TButtonFlat.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
// A report screen as a derived screen writes one: its handlers call the base's and log.
class ReportScreen : public TfrmDadosGerRel
{
public:
    QStringList* log;
    CloseAction closeWith = CloseAction::Free;
    bool failClose = false;

    explicit ReportScreen(QStringList* l) : log(l)
    {
        lblCodRel->setText(u"Kiv330"_s);
        lblCodTela->setText(u"KIV33000"_s);
        setHelpFile(u"Kivhelp.hlp"_s);
        setHelpContext(10133000);
        edit = new QLineEdit(grbDadosRel);
        edit->setGeometry(10, 60, 100, 21);
        data.setFieldDefs({{u"NMCIA"_s, FieldType::String, 30}});
        data.createDataSet();
        rpddPadrao->setDataSet(&data);
        rpddPadrao->BeforeGetQueryParams = [this](QVariantList&, bool&) {
            *log << u"generate"_s;
            data.append();
            data.setValue(u"NMCIA"_s, u"GOL"_s);
            data.post();
        };
    }

    void FormCreate(QObject* sender) override
    {
        TfrmDadosGerRel::FormCreate(sender);
        *log << u"create %1"_s.arg(cbbReportNames->count());
    }
    void FormActivate(QObject* sender) override
    {
        TfrmDadosGerRel::FormActivate(sender);
        *log << u"activate"_s;
    }
    void FormClose(QObject* sender, CloseAction& action) override
    {
        *log << u"close"_s;
        if (failClose)
            throw HostError(u"não fecha"_s);
        TfrmDadosGerRel::FormClose(sender, action);
        *log << u"base close %1"_s.arg(int(action));
        action = closeWith;
    }
    void sbtPrintClick(QObject* sender) override
    {
        *log << u"print by %1"_s.arg(sender->objectName());
        TfrmDadosGerRel::sbtPrintClick(sender);
    }
    void sbtPreviewClick(QObject* sender) override
    {
        *log << u"preview by %1"_s.arg(sender->objectName());
        TfrmDadosGerRel::sbtPreviewClick(sender);
    }
    void sbtSalvarComoClick(QObject* sender) override
    {
        *log << u"save by %1"_s.arg(sender->objectName());
        TfrmDadosGerRel::sbtSalvarComoClick(sender);
    }
    void sbtReportEditClick(QObject* sender) override
    {
        *log << u"edit by %1"_s.arg(sender->objectName());
        TfrmDadosGerRel::sbtReportEditClick(sender);
    }

    QLineEdit* edit;
    ClientDataset data;
};

const char* definition =
    R"({ "title": "Teste", "columns": [ { "field": "NMCIA", "caption": "Companhia" } ] })";
} // namespace

// The base report screen: its frame, the handlers it calls and when, and its report actions.
class TestDadosGerRel : public QObject
{
    Q_OBJECT

    QTemporaryDir reports;
    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<RecordingHelpService> help;
    std::shared_ptr<HeadlessReportDialogs> dialogs;
    bool desktopDialogs = false; // the desktop's own dialogs for the next screen
    QMainWindow* main = nullptr;
    QMdiArea* area = nullptr;
    QStringList log;

    void writeDefinition(const QString& name)
    {
        QDir().mkpath(reports.path() + u"/Kiv330"_s);
        QFile f(reports.path() + u"/Kiv330/"_s + name + u".json"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(definition);
    }

    ReportScreen* openScreen()
    {
        auto* screen = new ReportScreen(&log);
        screen->Create();
        screen->Show();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The user's copies of a test run live in a data folder of its own.
        QStandardPaths::setTestModeEnabled(true);
        QDir(ReportCatalog::defaultUserDirectory()).removeRecursively();
        writeDefinition(u"Plano"_s);
        writeDefinition(u"Anexo"_s);
        TfrmDadosGerRel::setReportsDirectory(reports.path());
        TfrmDadosGerRel::setDialogsFactory(
            [this](QWidget* screen) -> std::shared_ptr<ReportDialogs> {
                if (desktopDialogs)
                    return std::make_shared<QtReportDialogs>(screen);
                return dialogs;
            });
    }

    void init()
    {
        log.clear();
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        help = std::make_shared<RecordingHelpService>();
        HelpService::install(help);
        dialogs = std::make_shared<HeadlessReportDialogs>();
        main = new QMainWindow;
        area = new QMdiArea(main);
        main->setCentralWidget(area);
        main->resize(900, 700);
        HostWindow::setMainWindow(main);
        HostWindow::setMdiArea(area);
        main->show();
        QVERIFY(QTest::qWaitForWindowActive(main));
    }

    void cleanup()
    {
        desktopDialogs = false;
        delete main;
        MessageService::install(nullptr);
        HelpService::install(nullptr);
    }

    void frameGeometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("panMenu") << u"panMenu"_s << QRect(0, 0, 536, 27);
        QTest::newRow("grbDadosRel") << u"grbDadosRel"_s << QRect(0, 27, 536, 351);
        QTest::newRow("bvlSeparator") << u"bvlSeparator"_s << QRect(2, 47, 532, 2);
        QTest::newRow("panRelat") << u"panRelat"_s << QRect(2, 8, 532, 29);
        QTest::newRow("lblRelat") << u"lblRelat"_s << QRect(4, 8, 56, 13);
        QTest::newRow("cbbReportNames") << u"cbbReportNames"_s << QRect(62, 4, 462, 21);
        QTest::newRow("lblCodRel") << u"lblCodRel"_s << QRect(392, 7, 34, 13);
        QTest::newRow("lblCodTela") << u"lblCodTela"_s << QRect(481, 7, 51, 13);
    }

    void frameGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        ReportScreen* screen = openScreen();
        QCOMPARE(screen->size(), QSize(536, 378));
        auto* w = screen->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), place);
        // The action buttons stay left of the images a derived screen puts at x 438.
        for (TButtonFlat* b :
             {screen->sbtPrint, screen->sbtPreview, screen->sbtSalvarComo, screen->sbtReportEdit}) {
            QCOMPARE(b->parentWidget(), screen->panMenu);
            QVERIFY(b->geometry().right() < 430);
        }
    }

    void createFillsReportNamesOnce()
    {
        ReportScreen* screen = openScreen();
        screen->Create(); // a second call does nothing
        QCOMPARE(log.first(), u"create 2"_s);
        QCOMPARE(log.count(u"create 2"_s), 1);
        QCOMPARE(screen->cbbReportNames->itemText(0), u"Anexo"_s);
        QCOMPARE(screen->cbbReportNames->itemText(1), u"Plano"_s);
        QVERIFY(messages->entries().isEmpty());
    }

    // The user's copies join the shared names in the list, and a copy of a shared name is the
    // definition the screen's actions read.
    void userCopiesJoinTheList()
    {
        const QString user = ReportCatalog::defaultUserDirectory() + u"/Kiv330"_s;
        QVERIFY(QDir().mkpath(user));
        for (const auto& [name, title] :
             {std::pair{u"Plano"_s, u"Meu"_s}, {u"Pessoal"_s, u"P"_s}}) {
            QFile f(user + u"/"_s + name + u".json"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u"{ \"title\": \"%1\" }"_s.arg(title).toUtf8());
        }
        ReportScreen* screen = openScreen();
        QStringList names;
        for (int i = 0; i < screen->cbbReportNames->count(); ++i)
            names << screen->cbbReportNames->itemText(i);
        const QString title = screen->rpddPadrao->catalog().load(u"Plano"_s).title;
        QDir(ReportCatalog::defaultUserDirectory()).removeRecursively();
        QCOMPARE(names, (QStringList{u"Anexo"_s, u"Pessoal"_s, u"Plano"_s}));
        QCOMPARE(title, u"Meu"_s);
        QVERIFY(messages->entries().isEmpty());
    }

    void missingDefinitionsDoNotStopTheCreation()
    {
        TfrmDadosGerRel::setReportsDirectory(reports.path() + u"/none"_s);
        ReportScreen* screen = openScreen();
        TfrmDadosGerRel::setReportsDirectory(reports.path());
        QCOMPARE(log.first(), u"create 0"_s); // the derived creation went on
        QCOMPARE(messages->errors().size(), 1);
        QVERIFY(messages->errors().first().startsWith(
            u"O arquivo contendo a definição do Relatório de código 'Kiv330'"_s));
        // No report to choose: an action says so.
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QCOMPARE(messages->errors().last(), u"Nenhum ítem foi selecionado."_s);
    }

    void activationFollowsTheChildWindows()
    {
        ReportScreen* first = openScreen();
        QCOMPARE(log, (QStringList{u"create 2"_s, u"activate"_s}));
        first->Show(); // already the active child: no new activation
        QCOMPARE(log.count(u"activate"_s), 1);

        QStringList otherLog;
        auto* second = new ReportScreen(&otherLog);
        second->Create();
        second->Show();
        QCOMPARE(otherLog.count(u"activate"_s), 1);
        area->setActiveSubWindow(first->subWindow());
        QCOMPARE(log.count(u"activate"_s), 2);

        // The main window losing and regaining the focus (a message box) is no activation.
        QWidget box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QCOMPARE(log.count(u"activate"_s), 2);
    }

    void closeActionDecidesTheWindow()
    {
        ReportScreen* screen = openScreen();
        QPointer<QMdiSubWindow> sub = screen->subWindow();
        QPointer<ReportScreen> alive = screen;

        screen->closeWith = TfrmDadosGerRel::CloseAction::None;
        QVERIFY(!screen->Close());
        QVERIFY(alive && sub->isVisible());

        screen->failClose = true;
        QVERIFY(!screen->Close());
        QCOMPARE(messages->errors(), QStringList{u"não fecha"_s});
        QVERIFY(alive);

        screen->failClose = false;
        screen->closeWith = TfrmDadosGerRel::CloseAction::Free;
        log.clear();
        QVERIFY(screen->Close());
        // The base sets the free action; the screen is released.
        QCOMPARE(log, (QStringList{u"close"_s, u"base close %1"_s.arg(
                                                   int(TfrmDadosGerRel::CloseAction::Free))}));
        QTRY_VERIFY(!alive);
        QVERIFY(!sub);
        QVERIFY(area->subWindowList().isEmpty());
    }

    void buttonsRunTheirHandlersAndTheEngine()
    {
        ReportScreen* screen = openScreen();
        screen->cbbReportNames->setCurrentIndex(1);
        screen->edit->setFocus();
        log.clear();
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QCOMPARE(log, (QStringList{u"preview by sbtPreview"_s, u"generate"_s}));
        QCOMPARE(dialogs->calls(), QStringList{u"showPreview"_s});
        QCOMPARE(screen->rpddPadrao->reportName(), u"Plano"_s);
        QVERIFY(screen->edit->hasFocus()); // the buttons take no focus

        QTest::mouseClick(screen->sbtPrint, Qt::LeftButton);
        QTest::mouseClick(screen->sbtSalvarComo, Qt::LeftButton);
        QTest::mouseClick(screen->sbtReportEdit, Qt::LeftButton);
        QCOMPARE(log.filter(u" by "_s),
                 (QStringList{u"preview by sbtPreview"_s, u"print by sbtPrint"_s,
                              u"save by sbtSalvarComo"_s, u"edit by sbtReportEdit"_s}));
        QVERIFY(dialogs->calls().contains(u"setupPrinter"_s));
        QVERIFY(dialogs->calls().contains(u"askSaveFileName"_s));
        QCOMPARE(dialogs->calls().last(), u"runDesigner"_s);
    }

    // "Visualizar" with the desktop's preview window: the screen stays in its action while the
    // window is open (it refuses to close), the window shows the plan's page, and Esc returns
    // to the screen, its controls as they were.
    void previewWindowReturnsToTheScreen()
    {
        desktopDialogs = true;
        ReportScreen* screen = openScreen();
        log.clear();
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<ReportPreviewDialog*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            const auto close =
                qScopeGuard([&] { QTest::keyClick(preview->view(), Qt::Key_Escape); });
            QTRY_VERIFY(preview->view()->pagesOnSurface().contains(0));
            QTRY_COMPARE(preview->statusText(), u"Página 1 de 1"_s);
            QCOMPARE(preview->windowTitle(), u"Teste"_s);
            QVERIFY(!screen->Close()); // the action is still under way
            seen = true;
        });
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(log.mid(0, 2), (QStringList{u"preview by sbtPreview"_s, u"generate"_s}));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(screen->panMenu->isEnabled());
        QVERIFY(screen->cbbReportNames->isEnabled());
        QTRY_COMPARE(area->activeSubWindow(), screen->subWindow());
        QVERIFY(screen->Close());
    }

    void lockedControlsTakeNoAction()
    {
        ReportScreen* screen = openScreen();
        screen->lockReportControls(true);
        QVERIFY(!screen->cbbReportNames->isEnabled());
        QVERIFY(!screen->panMenu->isEnabled());
        log.clear();
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QVERIFY(log.isEmpty());
        screen->lockReportControls(false);
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QCOMPARE(log.first(), u"preview by sbtPreview"_s);
    }

    void actionKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("button"); // print, preview, save as, edit
        QTest::addColumn<QString>("logged");
        QTest::newRow("print") << QKeySequence(u"Ctrl+P"_s) << 0 << u"print by sbtPrint"_s;
        QTest::newRow("preview") << QKeySequence(u"Ctrl+Shift+V"_s) << 1
                                 << u"preview by sbtPreview"_s;
        QTest::newRow("save as") << QKeySequence(u"Ctrl+S"_s) << 2 << u"save by sbtSalvarComo"_s;
        QTest::newRow("edit") << QKeySequence(u"Ctrl+E"_s) << 3 << u"edit by sbtReportEdit"_s;
    }

    // The keys work from any control of the screen, say so in the button's tip, and do
    // nothing while the report controls are locked.
    void actionKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(int, button);
        QFETCH(QString, logged);
        ReportScreen* screen = openScreen();
        TButtonFlat* flat = QList<TButtonFlat*>{screen->sbtPrint, screen->sbtPreview,
                                                screen->sbtSalvarComo, screen->sbtReportEdit}
                                .at(button);
        QVERIFY2(flat->toolTip().endsWith(u" (%1)"_s.arg(keys.toString(QKeySequence::NativeText))),
                 qPrintable(flat->toolTip()));

        screen->edit->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(main));
        screen->lockReportControls(true);
        log.clear();
        QTest::keySequence(screen->edit, keys);
        QVERIFY(log.isEmpty());

        screen->lockReportControls(false);
        screen->edit->setFocus();
        QTest::keySequence(screen->edit, keys);
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.first(), logged);
    }

    void f1AsksForTheScreensHelp()
    {
        ReportScreen* screen = openScreen();
        screen->edit->setFocus();
        QTest::keyClick(screen->edit, Qt::Key_F1);
        QCOMPARE(help->requests(),
                 (QList<RecordingHelpService::Request>{{u"Kivhelp.hlp"_s, 10133000}}));
    }
};

QTEST_MAIN(TestDadosGerRel)
#include "tst_dadosgerrel.moc"
