#include "ScriptedServer.h"

#include "dataset/dtmDBGeral.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "report/ReportDialogs.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "widgets/HostWindow.h"

#include <QApplication>
#include <QLibrary>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The built module as the host uses it: loaded at run time, its entry called by name.
class TestModule : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<ScriptedServer> server;
    std::shared_ptr<RecordingMessageService> messages;
    QMainWindow* mainWindow = nullptr;
    QMdiArea* area = nullptr;

    QList<QWidget*> screens()
    {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == u"frmPlanoAbast"_s)
                out << sub->widget();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        const QString file = dir.filePath(u"local.sqlite"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, "
                           u"NMFILIAL VARCHAR(30))"_s));
            QVERIFY(q.exec(u"INSERT INTO FILIAL VALUES ('0001', 'São Paulo - Guarulhos')"_s));
        }
        QSqlDatabase::removeDatabase(u"setup"_s);
        dtmDBGeral::useSqliteFile(file);
        server = std::make_unique<ScriptedServer>();
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                             {{u"N"_s, u"1"_s, u"A1"_s, u"ALFA LINHAS"_s}})));
        server->reply(u"PrxCodigo"_s, 7);
        server->reply(u"GetCountClasse"_s, ScriptedServer::okPacket(Packets::classes(
                                               {{u"1"_s, u"0001"_s, u"Primeira"_s}})));
        Zelkor::environment().filiProc = u"0001"_s;
        Zelkor::environment().moduFili = false;
        TfrmDadosGerRel::setReportsDirectory(QStringLiteral(KIV_SOURCE_DIR) + u"/reports"_s);
        TfrmDadosGerRel::setDialogsFactory(
            [](QWidget*) { return std::make_shared<HeadlessReportDialogs>(); });
        mainWindow = new QMainWindow;
        area = new QMdiArea(mainWindow);
        mainWindow->setCentralWidget(area);
        mainWindow->resize(900, 700);
        HostWindow::setMainWindow(mainWindow);
        HostWindow::setMdiArea(area);
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));
    }

    void cleanupTestCase()
    {
        delete mainWindow;
        TfrmDadosGerRel::setDialogsFactory(nullptr);
        dtmDBGeral::closeAll();
        MessageService::install(nullptr);
    }

    void loadAndCallIniProc()
    {
        QLibrary module(QStringLiteral(PKG_KIV33000_FILE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        using Entry = void (*)();
        auto IniProc = reinterpret_cast<Entry>(module.resolve("IniProc"));
        QVERIFY(IniProc);

        IniProc();
        QTRY_COMPARE(screens().size(), 1);
        QWidget* screen = screens().first();
        QCOMPARE(screen->windowTitle(), u"Plano de Abastecimento Global"_s);
        QTRY_COMPARE(screen->findChild<QLineEdit*>(u"edtNmFilial"_s)->text(),
                     u"São Paulo - Guarulhos"_s);
        QCOMPARE(server->methods(), (QStringList{u"GetCompanhia"_s, u"PrxCodigo"_s,
                                                 u"GetCompanhia"_s, u"GetCountClasse"_s}));
        IniProc();
        QCOMPARE(screens().size(), 1);

        // Closed, the next entry creates a new screen.
        area->subWindowList().first()->close();
        QTRY_COMPARE(screens().size(), 0);
        IniProc();
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(server->calls(u"PrxCodigo"_s).size(), 2);
        QVERIFY(messages->texts().isEmpty());
        area->closeAllSubWindows();
        QTRY_COMPARE(screens().size(), 0);
    }
};

QTEST_MAIN(TestModule)
#include "tst_module.moc"
