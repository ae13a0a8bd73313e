/*
 * Builds the surroundings a screen test runs in and takes the screen down again. The constructor
 * writes the branch table to a temporary SQLite file, points the data module at it, registers the
 * scripted server and the recording services, and only then shows the main window. Much of this is
 * process-wide state, so one fixture should live at a time. Replies and settings that the first
 * activation depends on must be changed between construction and open(), because opening already
 * looks up the branch and loads its companies.
 */
#include "ScreenFixture.h"

#include "dataset/ClientDataset.h"
#include "dataset/dtmDBGeral.h"
#include "host/Zelkor.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "rpc/Transport.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/HostWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Binds the values to the question marks in order. A failure ends the whole test program, since no
// screen test makes sense without its table.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("FILIAL: %s", qPrintable(q.lastError().text()));
}

template <typename F> void withFilial(const QString& file, F work)
{
    {
        // The inner block matters: Qt wants every QSqlDatabase object of a connection gone before
        // removeDatabase(), so db must leave scope first. Removing the name lets the next call add
        // it afresh.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fixture_filial"_s);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("FILIAL: cannot open %s", qPrintable(file));
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"fixture_filial"_s);
}

} // namespace

QList<ScreenFixture::Branch> ScreenFixture::branches()
{
    // Kept in code order, which the lookup list test relies on: its row 2 is 0003. The code 00AB
    // serves the tests for letters and for filling up to four characters.
    return {{u"0001"_s, u"São Paulo - Guarulhos"_s},
            {u"0002"_s, u"Rio de Janeiro - Galeão"_s},
            {u"0003"_s, u"Brasília"_s},
            {u"00AB"_s, u"Base de Teste"_s}};
}

QList<Packets::Company> ScreenFixture::companies()
{
    // The second value decides which pick the default GetCompanhia reply echoes: "1" takes the
    // first argument, "2" the second, and "3" neither.
    return {{u"N"_s, u"1"_s, u"A1"_s, u"ALFA LINHAS"_s},
            {u"N"_s, u"2"_s, u"B2"_s, u"BETA AIRWAYS"_s},
            {u"N"_s, u"1"_s, u"C3"_s, u"CONDOR NACIONAL"_s},
            {u"N"_s, u"2"_s, u"D4"_s, u"DELTA INTERNACIONAL"_s},
            {u"N"_s, u"3"_s, u"E5"_s, u"EPSILON CARGA"_s}};
}

ScreenFixture::ScreenFixture()
{
    messages = std::make_shared<RecordingMessageService>();
    MessageService::install(messages);

    m_dbFile = m_dir.filePath(u"local.sqlite"_s);
    withFilial(m_dbFile, [](QSqlDatabase& db) {
        exec(db, u"CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, "
                 u"NMFILIAL VARCHAR(30))"_s);
        for (const Branch& b : branches())
            exec(db, u"INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"_s, {b.code, b.name});
    });
    dtmDBGeral::useSqliteFile(m_dbFile);

    registerEmbeddedTransport([this] {
        // Counts transports as they are built, so a test can tell a reused connection from a new
        // one.
        ++connections;
        return server.transport();
    });
    installDefaultServer();

    // The environment is global and keeps what an earlier test wrote, so every setting used here
    // is written again for each fixture.
    Zelkor::environment().filiProc = u"0001"_s;
    Zelkor::environment().moduFili = false;
    Zelkor::environment().web.url = QString();
    Zelkor::environment().web.port = 0;

    TfrmDadosGerRel::setReportsDirectory(QStringLiteral(KIV_SOURCE_DIR) + u"/reports"_s);
    TfrmDadosGerRel::setDialogsFactory([this](QWidget*) {
        // Each request makes a new recorder and replaces the pointer, so calls noted for an
        // earlier screen are no longer found through dialogs.
        dialogs = std::make_shared<HeadlessReportDialogs>();
        return dialogs;
    });

    mainWindow = new QMainWindow;
    mdiArea = new QMdiArea(mainWindow);
    mainWindow->setCentralWidget(mdiArea);
    mainWindow->resize(900, 700);
    HostWindow::setMainWindow(mainWindow);
    HostWindow::setMdiArea(mdiArea);
    mainWindow->show();
    mainWindow->activateWindow();
    // Focus checks need an active window. A timeout only warns, so on a desktop that refuses
    // activation the test goes on and may fail later at a focus comparison.
    if (!QTest::qWaitForWindowActive(mainWindow))
        qWarning("the main window did not become active");
}

ScreenFixture::~ScreenFixture()
{
    // The screen goes first, while its window, server and database are still there. Deleting the
    // main window then deletes the document area with it, and the host's two pointers are cleared.
    closeScreen();
    delete mainWindow;
    HostWindow::setMainWindow(nullptr);
    HostWindow::setMdiArea(nullptr);
    TfrmDadosGerRel::setDialogsFactory(nullptr);
    dtmDBGeral::closeAll();
    MessageService::install(nullptr);
}

void ScreenFixture::installDefaultServer()
{
    // The pick value sent for a type comes back in IDCHECK; an empty one as "N".
    server.on(u"GetCompanhia"_s, [](ScriptedServer::Call& call) {
        // Works on a fresh list per call, so no pick carries over. With "X" as first argument and
        // an empty second one, A1 and C3 come back with "X", and B2, D4 and E5 with "N".
        QList<Packets::Company> rows = companies();
        for (Packets::Company& c : rows) {
            const QString sent = c.idNacCia == u"1"_s   ? call.args.value(0).toString()
                                 : c.idNacCia == u"2"_s ? call.args.value(1).toString()
                                                        : QString();
            c.idCheck = sent.isEmpty() ? u"N"_s : sent;
        }
        return ScriptedServer::okPacket(Packets::companies(rows));
    });
    server.reply(u"PrxCodigo"_s, 42);
    server.reply(u"GetCountClasse"_s,
                 ScriptedServer::okPacket(Packets::classes(
                     {{u"1"_s, u"0001"_s, u"Primeira"_s}, {u"4"_s, u"0000"_s, u"Trip."_s}})));
    // One leg here and one plan row below give a default preview exactly one report row. A test
    // that needs more replaces the reply under the same name.
    server.reply(u"GetVooTrecho"_s, ScriptedServer::okPacket(Packets::legs(
                                        {{u"A1"_s, u"ALF"_s, u"100"_s, u"GRU1"_s, u"1111111"_s}})));
    server.reply(u"GetRelPlanoVoo"_s,
                 ScriptedServer::okPacket(Packets::planRows(
                     {{u"A1"_s, u"100"_s, u"GRU1"_s, u"S01"_s, u"Café da manhã"_s}})));
}

void ScreenFixture::addBranch(const QString& code, const QString& name)
{
    // The data module lets go of the file before the fixture's own connection writes to it. A code
    // that already exists breaks the primary key and ends the program.
    dtmDBGeral::closeAll();
    withFilial(m_dbFile, [&](QSqlDatabase& db) {
        exec(db, u"INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"_s, {code, name});
    });
}

void ScreenFixture::removeBranch(const QString& code)
{
    dtmDBGeral::closeAll();
    withFilial(m_dbFile, [&](QSqlDatabase& db) {
        // Removing a code that is not in the table matches no row and passes silently.
        exec(db, u"DELETE FROM FILIAL WHERE CDFILIAL = ?"_s, {code});
    });
}

TfrmPlanoAbast* ScreenFixture::open()
{
    CriaPlanoAbast();
    // Null when no screen was created, so callers check the result. The wait gives up after two
    // seconds without a word, and the screen is returned even if it is not active.
    TfrmPlanoAbast* screen = frmPlanoAbast;
    if (screen && screen->subWindow())
        (void)QTest::qWaitFor([&] { return mdiArea->activeSubWindow() == screen->subWindow(); },
                              2000);
    QApplication::processEvents();
    return screen;
}

void ScreenFixture::closeScreen()
{
    // Closing need not release the screen at once, so the wait below runs events until the global
    // pointer is null; with no screen open it ends immediately.
    if (frmPlanoAbast)
        frmPlanoAbast->Close();
    (void)QTest::qWaitFor([] { return frmPlanoAbast.isNull(); }, 2000);
    QApplication::processEvents();
}

QWidget* ScreenFixture::otherChild()
{
    // The guarded pointer turns null when the child window is destroyed, so the next call builds a
    // new one; otherwise the same widget is returned and not activated again.
    if (!m_other) {
        auto* w = new QWidget;
        w->setObjectName(u"otherChild"_s);
        w->resize(200, 100);
        m_other = w;
        mdiArea->addSubWindow(w)->show();
    }
    return m_other;
}

QStringList ScreenFixture::picks(TfrmPlanoAbast* screen)
{
    ClientDataset& cds = screen->logic().cdsCompanhia;
    QStringList out;
    // A closed list gives the same empty result as an open one without rows. An open one gives
    // entries such as "ALFA LINHAS=N".
    if (!cds.isActive())
        return out;
    const int check = cds.fieldIndex(u"IDCHECK"_s);
    const int label = cds.fieldIndex(u"DSCIA"_s);
    for (int r = 0; r < cds.recordCount(); ++r)
        out << cds.valueAt(r, label).toString() + u"="_s + cds.valueAt(r, check).toString();
    return out;
}
