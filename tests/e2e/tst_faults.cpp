#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a fault in the middle of a scheduled run leaves: one line saying what happened,
// status 1, and no half file — the file of the previous run, if any, as it was.
class TestFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    static void writePrevious(const QString& path)
    {
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("plano de ontem");
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = file(u"servidor.sqlite"_s);
        // Long enough that the run is still going when the server is killed.
        generateDemoDatabase(m_fixture, 1500, QDate(2024, 3, 6));
    }

    void serverKilledDuringTheRun()
    {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fixture, &error), qPrintable(error));
        const QString out = file(u"morto.pdf"_s);
        writePrevious(out);
        QTemporaryDir home;
        QProcess batch;
        batch.setProcessEnvironment(batchEnvironment(home.path(), QString()));
        // The run's first picture says that legs are being planned.
        const QString started = home.filePath(u"inicio"_s);
        batch.start(kivhostProgram(), {u"batch"_s, u"--servidor"_s, server.address(), u"--filial"_s,
                                       u"0001"_s, u"--data"_s, u"06/03/2024"_s,
                                       u"--captura-execucao"_s, started, u"--saida"_s, out});
        QVERIFY(batch.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(started + u"-1.png"_s) && batch.state() == QProcess::Running &&
               waited.elapsed() < 60000)
            QTest::qWait(10);
        QVERIFY2(QFile::exists(started + u"-1.png"_s), batch.readAllStandardError().constData());
        server.kill();
        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(batch.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"erro: "_s) && lines[0].contains(server.address()),
                 qPrintable(lines[0]));
        QCOMPARE(contents(out), QByteArray("plano de ontem"));
    }

    void outputOverTheSizeLimit_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("data"); // the --dados file, if any
        QTest::addColumn<QString>("failing");
        QTest::newRow("PDF") << u"plano.pdf"_s << QString() << u"plano.pdf"_s;
        QTest::newRow("CSV") << u"plano.csv"_s << QString() << u"plano.csv"_s;
        QTest::newRow("workbook") << u"plano.xlsx"_s << QString() << u"plano.xlsx"_s;
        QTest::newRow("dataset") << u"plano.json"_s << u"dados.json"_s << u"dados.json"_s;
    }
    // The disk full, as the output file sees it: the file reaches the size limit (ulimit -f)
    // of the process, while the server, another process, has room.
    void outputOverTheSizeLimit()
    {
        QFETCH(QString, output);
        QFETCH(QString, data);
        QFETCH(QString, failing);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_fixture, &error), qPrintable(error));
        QTemporaryDir home;
        const QString out = home.filePath(output);
        writePrevious(home.filePath(failing));
        QStringList arguments{u"batch"_s,      u"--servidor"_s, server.address(),
                              u"--filial"_s,   u"0001"_s,       u"--data"_s,
                              u"06/03/2024"_s, u"--saida"_s,    out};
        if (!data.isEmpty())
            arguments << u"--dados"_s << home.filePath(data);
        if (output.endsWith(u".json"_s)) // the report definition: small; the dataset is not
            arguments.replace(arguments.indexOf(out), home.filePath(u"plano.pdf"_s));
        QProcess batch;
        batch.setProcessEnvironment(batchEnvironment(home.path(), QString()));
        // 64 KiB: room for the program's own small files, not for the plan of 1,500 legs.
        batch.start(u"/bin/sh"_s,
                    QStringList{u"-c"_s, u"ulimit -f 64; exec \"$0\" \"$@\""_s, kivhostProgram()} +
                        arguments);
        QVERIFY(batch.waitForFinished(120000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        const QString messages = QString::fromUtf8(batch.readAllStandardError());
        QCOMPARE(batch.exitCode(), 1);
        QVERIFY2(messages.contains(u"erro: "_s) && messages.contains(home.filePath(failing)),
                 qPrintable(messages));
        QCOMPARE(contents(home.filePath(failing)), QByteArray("plano de ontem"));
        // No temporary file left beside it either.
        QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(failing);
        for (const QString& name : std::as_const(left))
            QVERIFY2(!name.startsWith(QFileInfo(failing).baseName()), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
