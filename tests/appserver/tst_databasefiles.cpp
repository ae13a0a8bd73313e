// The database a server is told to serve: it must exist and be one of ours, filled; a new one
// is made only on request (--criar-banco, --gerar-demo); without --banco the first line says
// that the user's demo is served.
#include "FixtureDatabase.h"
#include "ServerProcess.h"

#include "appserver/SchemaMigrator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run server(const QStringList& arguments,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(ServerProcess::binary(), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = u"did not end"_s;
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A SQLite file of another program: a table of its own, none of ours.
void writeOtherProgramsFile(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE AGENDA (NOME TEXT, TELEFONE TEXT)"_s));
        QVERIFY(q.exec(u"INSERT INTO AGENDA VALUES ('Ana', '555')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

} // namespace

class TestDatabaseFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString made(const QString& stem) { return newDatabase(m_dir, stem); }

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    // What the database lacks is said; a file is left as it was and nothing is made beside it.
    void refusedAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // after "kiv33000-server: "
        const QString d = m_dir.path();
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        };
        QTest::newRow("missing file") << d + u"/falta.sqlite"_s
                                      << u"O banco %1/falta.sqlite não existe. Crie-o com "
                                         u"--criar-banco ou --gerar-demo."_s.arg(d);
        QTest::newRow("missing folder")
            << d + u"/pasta/falta.sqlite"_s
            << u"O banco %1/pasta/falta.sqlite não existe (nem a pasta %1/pasta)."_s.arg(d);
        write(d + u"/vazio.sqlite"_s, QByteArray());
        QTest::newRow("0 bytes") << d + u"/vazio.sqlite"_s
                                 << u"O arquivo %1/vazio.sqlite está vazio (0 bytes)"_s.arg(d);
        write(d + u"/texto.sqlite"_s, "CDFILIAL;NMFILIAL\n0001;Centro\n");
        QTest::newRow("not SQLite") << d + u"/texto.sqlite"_s
                                    << u"O arquivo %1/texto.sqlite não é um banco SQLite."_s.arg(d);
        writeOtherProgramsFile(d + u"/agenda.sqlite"_s);
        QTest::newRow("another program's SQLite")
            << d + u"/agenda.sqlite"_s
            << u"O banco %1/agenda.sqlite é de outro programa: não tem as tabelas do servidor"_s
                   .arg(d);
        if (onPostgres()) {
            const QString bare = made(u"sem_esquema"_s);
            QTest::newRow("PostgreSQL without the schema")
                << bare << u"O banco %1 é de outro programa"_s.arg(bare);
        }
        const QString never = made(u"nunca_preenchido"_s);
        QCOMPARE(server({u"--criar-banco"_s, never}).status, 0);
        QTest::newRow("created, never filled")
            << never
            << u"O banco %1 está sem filiais nem companhias: um banco criado e nunca "
               u"preenchido?"_s.arg(never);
        const QString noBranches = made(u"sem_filiais"_s);
        createFixtureDatabase(noBranches);
        for (const QString& table : {u"CIAFILIAL"_s, u"CARGATRECHO"_s, u"PREVISAOPAX"_s,
                                     u"TRECHOCLASSE"_s, u"TRECHO"_s, u"FILIAL"_s})
            execOnFixture(noBranches, u"DELETE FROM %1"_s.arg(table));
        QTest::newRow("companies, no branches")
            << noBranches << u"O banco %1 está sem filiais: um banco criado"_s.arg(noBranches);
    }

    void refusedAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // The set-up lock beside a database of ours is no new database.
        const auto listing = [this] {
            QStringList names = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
            names.removeIf([](const QString& n) { return n.endsWith(u".lock"_s); });
            return names;
        };
        const QStringList before = listing();
        const QByteArray bytes = digest(name);
        const bool existed = QFileInfo::exists(name);
        const Run run = server({u"--porta"_s, u"0"_s, u"--banco"_s, name});
        QCOMPARE(run.status, 2); // the configuration's fault: no restart mends it
        const QString first = run.err.section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(u"kiv33000-server: "_s + message), qPrintable(run.err));
        QVERIFY2(!run.out.contains(u"escutando"_s), qPrintable(run.out));
        QCOMPARE(listing(), before);
        QVERIFY(existed || !QFileInfo::exists(name + u".lock"_s));
        QCOMPARE(digest(name), bytes);
    }

    // The empty schema on request: never over an existing database, never in a missing
    // folder; served once it has branches and companies.
    void createdOnRequestOnly()
    {
        const QString name = made(u"criado"_s);
        const Run created = server({u"--criar-banco"_s, name});
        QCOMPARE(created.status, 0);
        QVERIFY2(created.out.startsWith(u"Banco vazio criado em %1 (esquema versão %2)."_s.arg(
                     name, QString::number(SchemaMigrator::latestVersion()))),
                 qPrintable(created.out));
        QCOMPARE(countRows(name, u"VERSAOESQUEMA"_s), SchemaMigrator::latestVersion());

        const Run again = server({u"--criar-banco"_s, name});
        QCOMPARE(again.status, 2);
        QVERIFY2(again.err.contains(u"já tem as tabelas do servidor"_s) ||
                     again.err.contains(u"%1 já existe"_s.arg(name)),
                 qPrintable(again.err));

        execOnFixture(name, u"INSERT INTO FILIAL VALUES ('0001', 'Centro')"_s);
        execOnFixture(name, u"INSERT INTO COMPANHIA VALUES ('0101', 'KV', 'Kiv Linhas', '1')"_s);
        ServerProcess served;
        QString why;
        QVERIFY2(served.start(name, &why), qPrintable(why));
        QCOMPARE(served.stop(), 0);
    }

    void createRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString d = m_dir.path();
        QTest::newRow("missing folder")
            << QStringList{u"--criar-banco"_s, d + u"/nao/ha/novo.sqlite"_s} << 2
            << u"kiv33000-server: A pasta %1/nao/ha não existe; crie-a antes do banco: mkdir -p "
               u"%1/nao/ha"_s.arg(d);
        QTest::newRow("with --banco")
            << QStringList{u"--criar-banco"_s, d + u"/a.sqlite"_s, u"--banco"_s, d + u"/b"_s} << 2
            << u"kiv33000-server: --criar-banco não se combina com --gerar-demo nem com "
               u"--banco"_s;
    }

    void createRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = server(arguments);
        QCOMPARE(run.status, status);
        QCOMPARE(run.err.section(u'\n', 0, 0), message);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(u"nao"_s)));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(u"a.sqlite"_s)));
    }

    // No --banco: the user's demo, made on first use, and said on the first line.
    void demoSaidOnTheFirstLine()
    {
        const QString home = m_dir.filePath(u"casa"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/dados"_s);
        const QString file = home + u"/dados/kiv33000/kiv33000-demo.sqlite"_s;
        for (const QString& note : {u" (criado agora)"_s, QString()}) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(ServerProcess::binary(),
                          {u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s, u"0"_s});
            QByteArray out;
            while (!out.contains("escutando") && process.waitForReadyRead(30000))
                out += process.readAllStandardOutput();
            process.terminate();
            QVERIFY(process.waitForFinished(15000));
            QCOMPARE(QString::fromUtf8(out).section(u'\n', 0, 0),
                     u"kiv33000-server: banco de demonstração em %1%2"_s.arg(file, note));
            QCOMPARE(process.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFiles)
#include "tst_databasefiles.moc"
