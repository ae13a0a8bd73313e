#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// kivhost batch --por-companhia on the embedded server over a five-leg fixture (branch 0001,
// legs of IPE, SBX and GRA): one file per company with legs, named from --saida, each with the
// report's header and that company's legs only; a company picked without legs gets a notice.
class TestBatchSplit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(m_dir.filePath(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
    }

    void oneFilePerCompany_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("pdf") << u"pdf"_s;
        QTest::newRow("csv") << u"csv"_s;
    }
    void oneFilePerCompany()
    {
        QFETCH(QString, suffix);
        const QDir out(m_dir.filePath(suffix));
        QVERIFY(QDir().mkpath(out.path()));
        // IPE and SBX fly in the fixture; MTA, served by the branch, has no leg.
        const BatchResult run =
            runBatch({u"--banco-servidor"_s, m_dir.filePath(u"servidor.sqlite"_s), u"--filial"_s,
                      u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--cias"_s, u"0101,0105,0204"_s,
                      u"--relatorio"_s, u"Plano de Abastecimento Global"_s, u"--por-companhia"_s,
                      u"--saida"_s, out.filePath(u"plano-{filial}-{data}-{cia}."_s + suffix)},
                     u"pt_BR.UTF-8"_s);
        QVERIFY(!run.crashed);
        QCOMPARE(run.stderrLines,
                 QStringList{u"aviso: A companhia MTA - Mistral Atlântico não tem "
                             u"trechos no plano: nenhum arquivo gravado para ela."_s});
        QCOMPARE(run.exitCode, 0);
        const QString ipe = u"plano-0001-2024-03-06-IPE."_s + suffix;
        const QString sbx = u"plano-0001-2024-03-06-SBX."_s + suffix;
        QCOMPARE(out.entryList(QDir::Files, QDir::Name), (QStringList{ipe, sbx}));

        // Flight 1000 is IPE's, 1002 SBX's.
        const QString ipeText = textOf(out.filePath(ipe));
        const QString sbxText = textOf(out.filePath(sbx));
        if (ipeText.isNull())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(ipeText.contains(u"1000"_s) && !ipeText.contains(u"1002"_s), qPrintable(ipeText));
        QVERIFY2(sbxText.contains(u"1002"_s) && !sbxText.contains(u"1000"_s), qPrintable(sbxText));
        if (suffix == u"pdf") {
            // Each file is a report of its own: the header, and its pages counted in the file.
            static const QRegularExpression total(u"Página 1 de (\\d+)"_s);
            for (const QString& text : {ipeText, sbxText}) {
                QVERIFY(text.contains(u"Plano de Abastecimento Global"_s));
                const QRegularExpressionMatch first = total.match(text);
                QVERIFY2(first.hasMatch(), qPrintable(text));
                QCOMPARE(text.count(u"Página "_s), first.captured(1).toInt());
            }
        }
    }

    // A report made from the plan ("Resumo de Produção") is made once per company.
    void derivedReportPerCompany()
    {
        const QDir out(m_dir.filePath(u"resumo"_s));
        QVERIFY(QDir().mkpath(out.path()));
        const BatchResult run =
            runBatch({u"--banco-servidor"_s, m_dir.filePath(u"servidor.sqlite"_s), u"--filial"_s,
                      u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--cias"_s, u"0101,0105"_s,
                      u"--relatorio"_s, u"Resumo de Produção"_s, u"--por-companhia"_s, u"--saida"_s,
                      out.filePath(u"resumo-{cia}.csv"_s)},
                     u"pt_BR.UTF-8"_s);
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(out.entryList(QDir::Files, QDir::Name),
                 (QStringList{u"resumo-IPE.csv"_s, u"resumo-SBX.csv"_s}));
        const QString ipe = textOf(out.filePath(u"resumo-IPE.csv"_s));
        QVERIFY(!ipe.isEmpty());
        QVERIFY(ipe != textOf(out.filePath(u"resumo-SBX.csv"_s)));
    }

    // The disk fills while the set is written, after the first company's file is complete:
    // no new file is kept, the set of the day before stays as it was, and the one error
    // names the file that failed and says that no file of the set was written.
    void failedSetLeavesTheEarlierOne_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("suffix");
        for (const QString& locale : {u"pt_BR.UTF-8"_s, u"C.UTF-8"_s})
            for (const QString& suffix : {u"pdf"_s, u"csv"_s})
                QTest::addRow("%s %s", qPrintable(locale), qPrintable(suffix)) << locale << suffix;
    }
    void failedSetLeavesTheEarlierOne()
    {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        // A server of its own: the size limit is the batch's, not the server database's.
        if (m_bigFixture.isEmpty()) {
            m_bigFixture = m_dir.filePath(u"grande.sqlite"_s);
            generateDemoDatabase(m_bigFixture, 60, QDate(2024, 3, 6));
        }
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(m_bigFixture, &error), qPrintable(error));
        const auto run = [&](const QDir& out, int limitBlocks) {
            QTemporaryDir home;
            QProcess batch;
            batch.setProcessEnvironment(batchEnvironment(home.path(), locale));
            batch.start(u"/bin/sh"_s,
                        QStringList{u"-c"_s, u"ulimit -f %1; exec \"$0\" \"$@\""_s.arg(limitBlocks),
                                    kivhostProgram(), u"batch"_s, u"--servidor"_s, server.address(),
                                    u"--filial"_s, u"0001"_s, u"--data"_s, u"06/03/2024"_s,
                                    u"--por-companhia"_s, u"--saida"_s,
                                    out.filePath(u"plano-{cia}."_s + suffix)});
            batch.waitForFinished(120000);
            return std::pair{batch.exitCode(), errorLines(batch.readAllStandardError())};
        };
        const auto sizes = [](const QDir& out) {
            QList<std::pair<QString, qint64>> files;
            for (const QFileInfo& f : out.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
                files.append({f.fileName(), f.size()});
            return files;
        };
        // The whole set once, to learn the size of each file in the order they are written
        // (the companies' names).
        QDir whole(m_dir.filePath(u"inteiro-"_s + suffix + locale));
        QVERIFY(whole.removeRecursively() && QDir().mkpath(whole.path()));
        QCOMPARE(run(whole, 1 << 20).first, 0);
        const QList<std::pair<QString, qint64>> set = sizes(whole);
        // The first file bigger than every file before it by a margin: the limit lets those
        // before it be written whole, and not it.
        qsizetype failing = -1;
        qint64 before = 0;
        for (qsizetype i = 0; i < set.size() && failing < 0; ++i) {
            if (i > 0 && set[i].second > before + 4096)
                failing = i;
            else
                before = std::max(before, set[i].second);
        }
        QVERIFY2(failing > 0, "the fixture gives no file bigger than those before it");
        const int limit = int(before / 512) + 2; // in blocks of 512 bytes, sh's unit

        QDir out(m_dir.filePath(u"ontem-"_s + suffix + locale));
        QVERIFY(out.removeRecursively() && QDir().mkpath(out.path()));
        for (const auto& [name, size] : set) {
            QFile earlier(out.filePath(name));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("plano de ontem");
        }
        const auto [status, lines] = run(out, limit);
        QCOMPARE(status, 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"erro: "_s) &&
                     lines[0].contains(out.filePath(set[failing].first)) &&
                     lines[0].contains(u"Nenhum arquivo do conjunto foi gravado"_s),
                 qPrintable(lines[0]));
        QCOMPARE(sizes(out).size(), set.size()); // no new file, no temporary one
        for (const auto& [name, size] : set) {
            QFile f(out.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("plano de ontem"));
        }
    }

    // --por-companhia and a --saida naming the company go together.
    void companyInTheNameOrNot_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--por-companhia without {cia}")
            << QStringList{u"--por-companhia"_s, u"--saida"_s, u"plano.pdf"_s};
        QTest::newRow("{cia} without --por-companhia")
            << QStringList{u"--saida"_s, u"plano-{cia}.pdf"_s};
    }
    void companyInTheNameOrNot()
    {
        QFETCH(QStringList, args);
        const BatchResult run = runBatch(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.stderrLines.size(), 2);
        QVERIFY(run.stderrLines.at(0).startsWith(u"kivhost batch: "_s));
        QVERIFY(run.stderrLines.at(1).contains(u"--ajuda"_s));
    }

private:
    // A written file's text: the CSV as it is, a PDF through pdftotext (null without it).
    static QString textOf(const QString& path)
    {
        if (!path.endsWith(u".pdf"_s)) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        }
        const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (tool.isEmpty())
            return QString();
        QProcess p;
        p.start(tool, {u"-layout"_s, path, u"-"_s});
        if (!p.waitForFinished(60000))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QString m_bigFixture;
};

QTEST_GUILESS_MAIN(TestBatchSplit)
#include "tst_batchsplit.moc"
