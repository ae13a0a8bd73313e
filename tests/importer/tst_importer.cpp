// kiv33000-importar on either engine, as an administrator runs it: the company's tables from
// CSV in any order, every fault of the files listed and nothing imported, --simular, a
// forecast range replaced, a second import that changes nothing, and the export read back.
#include "FixtureDatabase.h"
#include "ImportWorkspace.h"
#include "ImporterRun.h"
#include "TestLocale.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray digest(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// The summary's line of `table`: added, changed, removed, unchanged.
QList<qint64> summaryOf(const QString& out, const QString& table)
{
    const QRegularExpression line(u"^%1 +(\\d+) +(\\d+) +(\\d+) +(\\d+)$"_s.arg(table),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(out);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
            m.captured(4).toLongLong()};
}

} // namespace

class TestImporter : public QObject
{
    Q_OBJECT

    ImportWorkspace m_work{u"imp"_s};

private Q_SLOTS:
    void initTestCase()
    {
        requireLocale(testLocale());
        REQUIRE_TEST_ENGINE();
        QVERIFY(m_work.isValid());
    }

    void masterTablesFromCsvInAnyOrder()
    {
        const QString name = m_work.emptyDatabase();
        QVERIFY(!name.isEmpty());
        const QStringList files = writeFiles(m_work.folder(), companyCsv());
        const ImporterRun first = ImporterRun::importer(QStringList{u"--banco"_s, name} + files);
        QVERIFY2(first.status == 0, qPrintable(first.err));
        QCOMPARE(summaryOf(first.out, u"FILIAL"_s), (QList<qint64>{2, 0, 0, 0}));
        QCOMPARE(summaryOf(first.out, u"PREVISAOPAX"_s), (QList<qint64>{2, 0, 0, 0}));
        const QMap<QString, QStringList> rows = tableRows(name);
        QCOMPARE(rows[u"FILIAL"_s].first(), u"0001|São Paulo - Guarulhos"_s);
        QCOMPARE(rows[u"CARGATRECHO"_s],
                 QStringList{u"0001|0101|1000|0001|0003|REF001|0001|1.5|1"_s});
        QCOMPARE(rows[u"TRECHO"_s],
                 QStringList{u"0001|0101|1000|0001|GRU|1111111|2027-01-01|2027-12-31"_s});

        // The same files again: nothing added, nothing changed.
        const ImporterRun second = ImporterRun::importer(QStringList{u"--banco"_s, name} + files);
        QCOMPARE(second.status, 0);
        for (const QString& table : companyCsv().keys()) {
            const QList<qint64> counts = summaryOf(second.out, table);
            QVERIFY2(counts.size() == 4 && counts[0] == 0 && counts[1] == 0 && counts[2] == 0,
                     qPrintable(second.out));
        }
        QCOMPARE(tableRows(name), rows);
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // the file (ruim.csv: the bad one) and the rest

        QTest::newRow("texto longo")
            << u"FILIAL"_s
            << QByteArray("CDFILIAL;NMFILIAL\n0001;Guarulhos\n0002;") + QByteArray(41, 'x') + "\n"
            << u"ruim.csv:3:2: texto de 41 caracteres não cabe em NMFILIAL (até 40)"_s;
        QTest::newRow("data inexistente")
            << u"PREVISAOPAX"_s
            << QByteArray("CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n"
                          "0001;0101;1000;0001;2027-02-30;0003;140\n")
            << u"ruim.csv:2:5: data inexistente em DTPREV: \"2027-02-30\""_s;
        QTest::newRow("chave repetida")
            << u"CLASSE"_s
            << QByteArray("CDCLASSE;IDCLASSE;SGCLASSE;DSCLASSE\n0000;4;Trip.;Tripulação\n"
                          "0003;3;Econômica;Classe econômica\n0003;3;Eco;Outra\n")
            << u"ruim.csv:4: chave repetida de CLASSE (CDCLASSE 0003): já dada na linha 3"_s;
        QTest::newRow("classe ausente")
            << u"TRECHOCLASSE"_s
            << QByteArray("CDFILIAL;CDCIA;NRVOO;CDTRECHO;CDCLASSE;QTPAXPADRAO\n"
                          "0001;0101;1000;0001;0009;150\n")
            << u"ruim.csv:2:5: CDCLASSE 0009 não existe em CLASSE"_s;
        QTest::newRow("companhia não atendida")
            << u"CIAFILIAL"_s << QByteArray("CDFILIAL;CDCIA\n0001;0201\n0002;0101\n")
            << u"91-trecho.csv:2:2: a companhia 0101 não é atendida pela filial 0001 (CIAFILIAL)"_s;
        QTest::newRow("equipamento desconhecido")
            << u"VOO"_s
            << QByteArray("CDCIA;NRVOO;IDTIPVOO;HRDECOLVOO;HRPOUSOVOO;CDEQUIP\n"
                          "0101;1000;1;0830;0945;0009\n")
            << u"ruim.csv:2:6: CDEQUIP 0009 não existe em EQUIPAMENTO"_s;
        QTest::newRow("número não inteiro")
            << u"TRECHOCLASSE"_s
            << QByteArray("CDFILIAL;CDCIA;NRVOO;CDTRECHO;CDCLASSE;QTPAXPADRAO\n"
                          "0001;0101;1000;0001;0003;15,5\n")
            << u"ruim.csv:2:6: QTPAXPADRAO não é um número inteiro: \"15,5\""_s;
        QTest::newRow("coluna faltando")
            << u"EQUIPAMENTO"_s << QByteArray("CDEQUIP;SGEQUIP\n0001;320\n")
            << u"ruim.csv:1: faltam as colunas de EQUIPAMENTO: DSEQUIP"_s;
        QTest::newRow("valor vazio")
            << u"CICLO"_s << QByteArray("CDCICLO;IDCICLO;DSCICLO\n0001;;Ida\n")
            << u"ruim.csv:2:2: IDCICLO não informado"_s;
        QTest::newRow("não UTF-8")
            << u"FILIAL"_s << QByteArray("CDFILIAL;NMFILIAL\n0001;S\xe3o Paulo\n")
            << u"ruim.csv:2:"_s;
    }
    void badFiles()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString name = m_work.emptyDatabase();
        QVERIFY(!name.isEmpty());
        const QString dir = m_work.folder();
        QMap<QString, QString> files = companyCsv();
        files.remove(table);
        QStringList paths = writeFiles(dir, files);
        const QString bad = dir + u"/ruim.csv"_s;
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        paths.prepend(bad);
        const QMap<QString, QStringList> before = tableRows(name);
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, name} + paths);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(dir + u'/' + expected), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"Nada foi importado"_s), qPrintable(run.err));
        QCOMPARE(tableRows(name), before);
    }

    // An error in the very last row, after rows that would add and change: the SQLite file is
    // the same bytes, a PostgreSQL database the same rows.
    void allOrNothing()
    {
        const QString name = m_work.loadedDatabase();
        QVERIFY(!name.isEmpty());
        QMap<QString, QString> files = companyCsv();
        files[u"FILIAL"_s] = u"CDFILIAL;NMFILIAL\n0001;Guarulhos (novo nome)\n0003;Brasília\n"_s;
        files[u"PREVISAOPAX"_s] += u"0001;0101;1000;0001;2027-01-07;0003;100\n"
                                   u"0001;0101;1000;0001;2027-01-08;0009;100\n"_s;
        const QMap<QString, QStringList> rows = tableRows(name);
        const QByteArray bytes = onPostgres() ? QByteArray() : digest(name);
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, name} +
                                                      writeFiles(m_work.folder(), files));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u":5:6: CDCLASSE 0009 não existe em CLASSE"_s),
                 qPrintable(run.err));
        if (!onPostgres())
            QCOMPARE(digest(name), bytes);
        QCOMPARE(tableRows(name), rows);
    }

    // A database that is not the server's is left alone: no schema made in it.
    void foreignDatabaseRefused()
    {
        const QString name = m_work.databaseName(u"alheio"_s);
        QVERIFY(!name.isEmpty());
        if (!onPostgres()) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly)); // empty: what sqlite3 leaves for a new name
        }
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, name} +
                                                      writeFiles(m_work.folder(), companyCsv()));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"não tem as tabelas do servidor"_s), qPrintable(run.err));
        if (!onPostgres())
            QCOMPARE(QFileInfo(name).size(), 0);
        else
            QVERIFY(tableRows(name).isEmpty());
    }

    // The examples the README and the package point to import as they stand, in any order.
    void examplesImport()
    {
        const QString name = m_work.emptyDatabase();
        QVERIFY(!name.isEmpty());
        QStringList files;
        const QDir examples(QStringLiteral(KIV_SOURCE_DIR) + u"/docs/exemplos"_s);
        for (const QString& f : examples.entryList(QDir::Files, QDir::Name | QDir::Reversed))
            files.append(examples.filePath(f));
        QCOMPARE(files.size(), 12);
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, name} + files);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(summaryOf(run.out, u"TRECHO"_s), (QList<qint64>{3, 0, 0, 0}));
        QCOMPARE(summaryOf(run.out, u"PREVISAOPAX"_s), (QList<qint64>{4, 0, 0, 0}));
    }

    // A file written in Latin-1, read as such when the administrator says so.
    void latin1WhenSaid()
    {
        const QString name = m_work.emptyDatabase();
        QVERIFY(!name.isEmpty());
        const QString file = m_work.folder() + u"/filiais.csv"_s;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CDFILIAL;NMFILIAL\n0001;S\xe3o Paulo\n");
        f.close();
        const ImporterRun run =
            ImporterRun::importer({u"--banco"_s, name, u"--codificacao"_s, u"latin1"_s, file});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(tableRows(name)[u"FILIAL"_s], QStringList{u"0001|São Paulo"_s});
    }

    // Every fault listed up to a hundred, then how many more.
    void manyFaultsCounted()
    {
        const QString name = m_work.emptyDatabase();
        QVERIFY(!name.isEmpty());
        QMap<QString, QString> files = companyCsv();
        for (int i = 0; i < 150; ++i)
            files[u"PREVISAOPAX"_s] += u"0001;0101;1000;0001;2027-02-%1;0003;1\n"_s.arg(30 + i % 2);
        const ImporterRun run = ImporterRun::importer(QStringList{u"--banco"_s, name} +
                                                      writeFiles(m_work.folder(), files));
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err.count(u": data inexistente em DTPREV"_s), 100);
        QVERIFY2(run.err.contains(u"\ne mais 50\n"_s), qPrintable(run.err));
        QVERIFY(tableRows(name)[u"FILIAL"_s].isEmpty());
    }

    // --simular says what would change and changes nothing; the real import then says the same.
    void simulateThenImport()
    {
        const QString name = m_work.loadedDatabase();
        QVERIFY(!name.isEmpty());
        QMap<QString, QString> files;
        files[u"PREVISAOPAX"_s] = u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n"
                                  u"0001;0101;1000;0001;2027-01-05;0003;141\n"
                                  u"0001;0101;1000;0001;2027-01-06;0003;120\n"
                                  u"0001;0101;1000;0001;2027-01-07;0003;99\n"_s;
        const QStringList paths = writeFiles(m_work.folder(), files);
        const QMap<QString, QStringList> rows = tableRows(name);
        const ImporterRun simulated =
            ImporterRun::importer(QStringList{u"--banco"_s, name, u"--simular"_s} + paths);
        QVERIFY2(simulated.status == 0, qPrintable(simulated.err));
        QVERIFY(simulated.out.startsWith(u"Simulação (nada foi gravado):"_s));
        QCOMPARE(summaryOf(simulated.out, u"PREVISAOPAX"_s), (QList<qint64>{1, 1, 0, 1}));
        QCOMPARE(tableRows(name), rows);

        const ImporterRun real = ImporterRun::importer(QStringList{u"--banco"_s, name} + paths);
        QCOMPARE(real.status, 0);
        QCOMPARE(summaryOf(real.out, u"PREVISAOPAX"_s), (QList<qint64>{1, 1, 0, 1}));
        QVERIFY(tableRows(name)[u"PREVISAOPAX"_s].contains(
            u"0001|0101|1000|0001|2027-01-05|0003|141"_s));
    }

    // A forecast range stands for itself whole: its rows the files lack go.
    void forecastRangeReplaced()
    {
        const QString name = m_work.loadedDatabase();
        QVERIFY(!name.isEmpty());
        QMap<QString, QString> files;
        files[u"PREVISAOPAX"_s] = u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n"
                                  u"0001;0101;1000;0001;2027-01-05;0003;140\n"_s;
        const ImporterRun run = ImporterRun::importer(
            QStringList{u"--banco"_s, name, u"--previsao-de"_s, u"2027-01-06"_s,
                        u"--previsao-ate"_s, u"06/01/2027"_s} +
            writeFiles(m_work.folder(), files));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(summaryOf(run.out, u"PREVISAOPAX"_s), (QList<qint64>{0, 0, 1, 1}));
        QCOMPARE(tableRows(name)[u"PREVISAOPAX"_s],
                 QStringList{u"0001|0101|1000|0001|2027-01-05|0003|140"_s});
    }

    // --substituir TABELA: the table's rows the files lack go; one still in use stops it all.
    void tableReplaced()
    {
        const QString name = m_work.loadedDatabase();
        QVERIFY(!name.isEmpty());
        const QString dir = m_work.folder();
        const auto cycles = [&](const QString& rows) {
            const QString file = dir + u"/ciclos.csv"_s;
            QFile f(file);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write((u"CDCICLO;IDCICLO;DSCICLO\n"_s + rows).toUtf8());
            return file;
        };
        QCOMPARE(ImporterRun::importer({u"--banco"_s, name, cycles(u"0002;V;Volta\n"_s)}).status,
                 0);
        const ImporterRun kept = ImporterRun::importer(
            {u"--banco"_s, name, u"--substituir"_s, u"ciclo"_s, cycles(u"0001;I;Ida\n"_s)});
        QVERIFY2(kept.status == 0, qPrintable(kept.err));
        QCOMPARE(summaryOf(kept.out, u"CICLO"_s), (QList<qint64>{0, 0, 1, 1}));
        QCOMPARE(tableRows(name)[u"CICLO"_s], QStringList{u"0001|I|Ida"_s});

        // 0001 is what the leg's loads use.
        const QMap<QString, QStringList> rows = tableRows(name);
        const ImporterRun refused = ImporterRun::importer(
            {u"--banco"_s, name, u"--substituir"_s, u"CICLO"_s, cycles(u"0002;V;Volta\n"_s)});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"outra tabela ainda as usa"_s), qPrintable(refused.err));
        QCOMPARE(tableRows(name), rows);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("sem banco") << QStringList{u"a.csv"_s} << 2;
        QTest::newRow("opção desconhecida")
            << QStringList{u"--banco"_s, u"x"_s, u"--rapido"_s} << 2;
        QTest::newRow("tabela desconhecida")
            << QStringList{u"--banco"_s, u"x"_s, u"--substituir"_s, u"MESA"_s, u"a.csv"_s} << 2;
        QTest::newRow("ajuda") << QStringList{u"--ajuda"_s} << 0;
        QTest::newRow("tipo desconhecido")
            << QStringList{u"--banco"_s, u"x"_s, u"--tipo"_s, u"MESA"_s, u"a.csv"_s} << 2;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        const ImporterRun run = ImporterRun::importer(arguments);
        QCOMPARE(run.status, status);
        // Every option of the table in the help, the one text of both.
        const QString help = status == 0 ? run.out : run.err;
        for (const char* option : {"--banco", "--tipo", "--simular", "--substituir",
                                   "--previsao-de", "--exportar", "--codificacao", "--planilha"})
            QVERIFY2(help.contains(QLatin1StringView(option)), option);
    }

    // Every table out and in again: the same rows, the same bytes out once more, and an import
    // of what was exported changes nothing.
    void exportRoundTrip_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << u".csv"_s;
        QTest::newRow("xlsx") << u".xlsx"_s;
    }
    void exportRoundTrip()
    {
        QFETCH(QString, suffix);
        const QString demo = m_work.databaseName(u"demo"_s);
        QCOMPARE(ImporterRun::server({u"--gerar-demo"_s, demo, u"--trechos"_s, u"20"_s}).status, 0);
        const QString dir = m_work.folder();
        QStringList files;
        for (const QString& table : companyCsv().keys()) {
            files.append(dir + u'/' + table + suffix);
            const ImporterRun out =
                ImporterRun::importer({u"--banco"_s, demo, u"--exportar"_s, table, files.last()});
            QVERIFY2(out.status == 0, qPrintable(out.err));
        }
        const QString copy = m_work.emptyDatabase();
        const ImporterRun in = ImporterRun::importer(QStringList{u"--banco"_s, copy} + files);
        QVERIFY2(in.status == 0, qPrintable(in.err));
        QCOMPARE(tableRows(copy), tableRows(demo));

        for (const QString& file : std::as_const(files)) {
            const QString again = file + u".de-novo"_s + suffix;
            const QString table = QFileInfo(file).completeBaseName();
            QCOMPARE(
                ImporterRun::importer({u"--banco"_s, copy, u"--exportar"_s, table, again}).status,
                0);
            QCOMPARE(digest(again), digest(file));
        }
        const ImporterRun second = ImporterRun::importer(QStringList{u"--banco"_s, copy} + files);
        QCOMPARE(second.status, 0);
        for (const QString& table : companyCsv().keys()) {
            const QList<qint64> counts = summaryOf(second.out, table);
            QVERIFY2(counts.size() == 4 && counts[0] + counts[1] + counts[2] == 0,
                     qPrintable(second.out));
        }
    }
};

QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
