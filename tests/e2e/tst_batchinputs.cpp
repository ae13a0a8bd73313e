#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// What a scheduled `kivhost batch` is given besides its steps: the server an administrator's
// settings name (the user's file or the machine's), said on the run's first line, and the
// files of its command line, each looked at before use: a wrong one is one line naming it,
// before any plan, and is left as it was.
class TestBatchInputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;
    ServerProcess m_server;
    qsizetype m_seen = 0;     // how much of the access log was looked at
    bool m_immutable = false; // the read-only folder made immutable (as root)

    QString file(const QString& name) const { return m_dir.filePath(name); }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int rowsOf(const QString& dataFile)
    {
        return int(
            QJsonDocument::fromJson(contents(dataFile)).object().value(u"rows"_s).toArray().size());
    }
    static QStringList plan(const QStringList& extra)
    {
        return QStringList{u"--filial"_s, u"0001"_s, u"--data"_s, u"06/03/2024"_s} + extra;
    }
    QByteArray serverSettings() const
    {
        return "[General]\nWebURL=127.0.0.1\nWebPort=" + QByteArray::number(m_server.port()) + "\n";
    }
    // The server's access log since the last look: one line per call.
    QByteArray serverCalls()
    {
        const QByteArray log = contents(file(u"acessos.log"_s));
        const QByteArray since = log.mid(m_seen);
        m_seen = log.size();
        return since;
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        // The temporary folder can go only once its immutable folder is ordinary again.
        if (m_immutable)
            QProcess::execute(u"chattr"_s, {u"-i"_s, file(u"somente-leitura"_s)});
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = file(u"servidor.sqlite"_s);
        generateDemoDatabase(m_fixture, 5, QDate(2024, 3, 6));
        QString error;
        m_server.setErrorFile(file(u"acessos.log"_s));
        QVERIFY2(m_server.start(m_fixture, &error, 0, {u"--log-acessos"_s}), qPrintable(error));

        // The files of the refusals: a plan file of 600 MiB that takes no room, a FIFO, an
        // empty file, another program's SQLite database.
        QFile sparse(file(u"grande.json"_s));
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(600) << 20));
        sparse.close();
        QCOMPARE(::mkfifo(QFile::encodeName(file(u"fila.pdf"_s)).constData(), 0600), 0);
        QVERIFY(QFile(file(u"vazio.sqlite"_s)).open(QIODevice::WriteOnly));
        QVERIFY(QDir(m_dir.path()).mkdir(u"outra"_s));
        QVERIFY(QDir(m_dir.path()).mkdir(u"somente-leitura"_s));
        QVERIFY(
            QFile::setPermissions(file(u"somente-leitura"_s), QFile::ReadOwner | QFile::ExeOwner));
        // Root writes past the permission bits (the suite runs as root on a fresh machine):
        // there the folder is made immutable, which stops root too.
        if (::geteuid() == 0)
            m_immutable =
                QProcess::execute(u"chattr"_s, {u"+i"_s, file(u"somente-leitura"_s)}) == 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outro"_s);
            db.setDatabaseName(file(u"outro.sqlite"_s));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE clientes (nome TEXT)"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"outro"_s);
    }

    // WebURL and WebPort only in a settings file: the plan is the server's, none of the demo.
    void serverOfTheSettings_data()
    {
        QTest::addColumn<bool>("machine"); // the machine's file (XDG_CONFIG_DIRS), else the user's
        QTest::addColumn<QString>("locale");
        QTest::newRow("user's file, pt_BR") << false << u"pt_BR.UTF-8"_s;
        QTest::newRow("user's file, C") << false << u"C.UTF-8"_s;
        QTest::newRow("machine's file, pt_BR") << true << u"pt_BR.UTF-8"_s;
        QTest::newRow("machine's file, C") << true << u"C.UTF-8"_s;
    }
    void serverOfTheSettings()
    {
        QFETCH(bool, machine);
        QFETCH(QString, locale);
        const QString data = file(u"do-servidor.json"_s);
        serverCalls();
        const BatchResult run = runBatch(
            plan({u"--saida"_s, file(u"do-servidor.pdf"_s), u"--dados"_s, data}), locale,
            machine ? QByteArray() : serverSettings(), machine ? serverSettings() : QByteArray());
        QVERIFY(!run.crashed);
        QCOMPARE(run.planSource, u"aviso: plano do servidor 127.0.0.1:%1"_s.arg(m_server.port()));
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.demoExists);
        const QByteArray calls = serverCalls();
        QVERIFY2(calls.contains(" GetVooTrecho ") && calls.contains(" SetaSTP "),
                 calls.constData());
        QVERIFY(rowsOf(data) > 0);
    }

    // The command line overrides the settings; the first line names what the run plans from.
    void firstLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("serverCalled");
        const QByteArray onServer = "SERVER";
        const QByteArray onFixture = "[General]\nBancoServidor=FIXTURE\n";
        QTest::newRow("--banco-servidor over the settings' server")
            << QStringList{u"--banco-servidor"_s, u"FIXTURE"_s} << onServer
            << u"aviso: plano do banco FIXTURE"_s << false;
        QTest::newRow("BancoServidor of the settings")
            << QStringList() << onFixture << u"aviso: plano do banco FIXTURE"_s << false;
        QTest::newRow("--servidor over the settings' database")
            << QStringList{u"--servidor"_s, u"SERVER"_s} << onFixture
            << u"aviso: plano do servidor SERVER"_s << true;
    }
    void firstLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, settings);
        QFETCH(QString, line);
        QFETCH(bool, serverCalled);
        const QString address = m_server.address();
        arguments.replaceInStrings(u"FIXTURE"_s, m_fixture);
        arguments.replaceInStrings(u"SERVER"_s, address);
        line.replace(u"FIXTURE"_s, m_fixture).replace(u"SERVER"_s, address);
        settings = settings == "SERVER" ? serverSettings()
                                        : settings.replace("FIXTURE", m_fixture.toUtf8());
        serverCalls();
        const BatchResult run =
            runBatch(plan(arguments + QStringList{u"--saida"_s, file(u"linha.pdf"_s)}),
                     u"pt_BR.UTF-8"_s, settings);
        QVERIFY(!run.crashed);
        QCOMPARE(run.planSource, line);
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.demoExists);
        QCOMPARE(serverCalls().contains(" SetaSTP "), serverCalled);
    }

    // Without any server named: the user's demo, said made the first time only.
    void demoSaidAsSuch_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("pt_BR") << u"pt_BR.UTF-8"_s;
        QTest::newRow("C") << u"C.UTF-8"_s;
    }
    void demoSaidAsSuch()
    {
        QFETCH(QString, locale);
        QTemporaryDir home;
        const QString demo = home.filePath(u".local/share/Kiv/kivhost/kiv33000-demo.sqlite"_s);
        const QStringList arguments =
            plan({u"--cias"_s, u"nenhuma"_s, u"--saida"_s, home.filePath(u"demo.pdf"_s)});
        const BatchResult first = runBatchIn(home.path(), arguments, locale);
        QCOMPARE(first.planSource,
                 u"aviso: banco de demonstração em %1 (criado agora)"_s.arg(demo));
        QVERIFY(first.demoExists);
        const BatchResult second = runBatchIn(home.path(), arguments, locale);
        QCOMPARE(second.planSource, u"aviso: banco de demonstração em %1"_s.arg(demo));
        QCOMPARE(second.stderrLines, QStringList{u"erro: Companhia deve ser informada."_s});
    }

    // Each file is looked at before use: one line naming it, nothing planned, the file as it
    // was. "DIR" stands for the test's folder.
    void fileRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");      // the start of the one line after the first
        QTest::addColumn<QString>("untouched"); // a file that must stay byte for byte

        const QStringList pdf = {u"--saida"_s, u"DIR/plano.pdf"_s};
        const QString usage = u"kivhost batch: "_s;
        QTest::newRow("kept plan: a device")
            << pdf + QStringList{u"--comparar-com"_s, u"/dev/zero"_s} << QByteArray() << 1
            << u"erro: --comparar-com /dev/zero: não é um arquivo comum"_s << QString();
        QTest::newRow("kept plan: a huge sparse file")
            << pdf + QStringList{u"--comparar-com"_s, u"DIR/grande.json"_s} << QByteArray() << 1
            << u"erro: --comparar-com DIR/grande.json: o arquivo tem 600 MiB, mais que os 512 MiB"_s
            << QString();
        QTest::newRow("two outputs on one file")
            << QStringList{u"--saida"_s, u"DIR/mesmo.pdf"_s, u"--dados"_s, u"DIR/mesmo.pdf"_s}
            << QByteArray() << 2
            << usage + u"--saida e --dados nomeiam o mesmo arquivo (DIR/mesmo.pdf)"_s << QString();
        QTest::newRow("two outputs on one file, spelled apart")
            << QStringList{u"--saida"_s, u"DIR/mesmo.pdf"_s, u"--dados"_s,
                           u"DIR/outra/../mesmo.pdf"_s}
            << QByteArray() << 2
            << usage + u"--saida e --dados nomeiam o mesmo arquivo (DIR/mesmo.pdf)"_s << QString();
        QTest::newRow("an output over an input")
            << pdf + QStringList{u"--banco-servidor"_s, u"DIR/servidor.sqlite"_s, u"--dados"_s,
                                 u"DIR/servidor.sqlite"_s}
            << QByteArray() << 2 << usage + u"--banco-servidor e --dados nomeiam o mesmo arquivo"_s
            << u"DIR/servidor.sqlite"_s;
        QTest::newRow("output folder missing")
            << QStringList{u"--saida"_s, u"DIR/falta/plano.pdf"_s} << QByteArray() << 1
            << u"erro: --saida DIR/falta/plano.pdf: a pasta DIR/falta não existe."_s << QString();
        QTest::newRow("output folder read-only")
            << QStringList{u"--saida"_s, u"DIR/somente-leitura/plano.pdf"_s} << QByteArray() << 1
            << u"erro: --saida DIR/somente-leitura/plano.pdf: a pasta DIR/somente-leitura não "
               u"aceita gravação."_s
            << QString();
        QTest::newRow("data folder missing")
            << pdf + QStringList{u"--dados"_s, u"DIR/falta/plano.json"_s} << QByteArray() << 1
            << u"erro: --dados DIR/falta/plano.json: a pasta DIR/falta não existe."_s << QString();
        QTest::newRow("split names into a missing folder")
            << QStringList{u"--por-companhia"_s, u"--saida"_s, u"DIR/falta/plano-{cia}.pdf"_s}
            << QByteArray() << 1 << u"erro: --saida DIR/falta/plano-{cia}.pdf: a pasta DIR/falta"_s
            << QString();
        QTest::newRow("a device as data file")
            << pdf + QStringList{u"--dados"_s, u"/dev/full"_s} << QByteArray() << 1
            << u"erro: --dados /dev/full: não é um arquivo comum"_s << QString();
        QTest::newRow("a FIFO as output")
            << QStringList{u"--saida"_s, u"DIR/fila.pdf"_s} << QByteArray() << 1
            << u"erro: --saida DIR/fila.pdf: não é um arquivo comum"_s << QString();
        QTest::newRow("an empty embedded database")
            << pdf + QStringList{u"--banco-servidor"_s, u"DIR/vazio.sqlite"_s} << QByteArray() << 1
            << u"erro: O arquivo DIR/vazio.sqlite está vazio (0 bytes)"_s << u"DIR/vazio.sqlite"_s;
        QTest::newRow("another program's database")
            << pdf + QStringList{u"--banco-servidor"_s, u"DIR/outro.sqlite"_s} << QByteArray() << 1
            << u"erro: O banco DIR/outro.sqlite é de outro programa"_s << u"DIR/outro.sqlite"_s;
        QTest::newRow("another program's database in the settings")
            << pdf << QByteArray("[General]\nBancoServidor=DIR/outro.sqlite\n") << 1
            << u"erro: O banco DIR/outro.sqlite é de outro programa"_s << u"DIR/outro.sqlite"_s;
    }
    void fileRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, settings);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QFETCH(QString, untouched);
        if (line.contains(u"não aceita gravação"_s) && ::geteuid() == 0 && !m_immutable)
            QSKIP("root writes into a read-only folder, and chattr +i does not work here");
        const QString dir = m_dir.path();
        arguments.replaceInStrings(u"DIR"_s, dir);
        line.replace(u"DIR"_s, dir);
        untouched.replace(u"DIR"_s, dir);
        settings.replace("DIR", dir.toUtf8());

        const QByteArray before = untouched.isEmpty() ? QByteArray() : contents(untouched);
        QFile::remove(file(u"plano.pdf"_s));

        const BatchResult run = runBatch(plan(arguments), u"pt_BR.UTF-8"_s, settings);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(!run.stderrLines.isEmpty() && run.stderrLines.first().startsWith(line),
                 qPrintable(run.stderrLines.join(u'\n')));
        // One line, no second telling of it, and no plan.
        QCOMPARE(run.stderrLines.size(), exitCode == 2 ? 2 : 1);
        QVERIFY(!QFile::exists(file(u"plano.pdf"_s)));
        QVERIFY(!run.demoExists);
        if (!untouched.isEmpty())
            QCOMPARE(contents(untouched), before);
        // What is not a regular file stays what it was.
        QVERIFY(!QFileInfo(u"/dev/full"_s).isFile());
        struct stat fifo
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file(u"fila.pdf"_s)).constData(), &fifo), 0);
        QVERIFY(S_ISFIFO(fifo.st_mode));
    }
};

QTEST_GUILESS_MAIN(TestBatchInputs)
#include "tst_batchinputs.moc"
