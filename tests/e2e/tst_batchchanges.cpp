#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;

// kivhost batch with a plan history of its own (--historico) on the embedded server over a
// five-leg fixture: a plan saved, the fixture changed (a leg no longer valid, a service's
// quantity up by 7), then "Alterações do Plano" lists what changed; --comparar-com does the
// same against the first run's --dados, and refuses a file that is no plan.
class TestBatchChanges : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_removedFlight; // the leg the fixture no longer has
    QString m_changedService;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QStringList run(const QStringList& extra) const
    {
        return QStringList{u"--banco-servidor"_s, file(u"servidor.sqlite"_s),
                           u"--filial"_s,         u"0001"_s,
                           u"--data"_s,           u"06/03/2024"_s,
                           u"--historico"_s,      file(u"historico"_s)} +
               extra;
    }
    QString changesReport(const QStringList& extra, const QString& name)
    {
        const BatchResult r = runBatch(
            run(QStringList{u"--relatorio"_s, u"Alterações do Plano"_s, u"--saida"_s, file(name)} +
                extra));
        if (r.crashed || r.exitCode != 0)
            return u"exit %1: %2"_s.arg(r.exitCode).arg(r.stderrLines.join(u" | "_s));
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : u"no file"_s;
    }

    // A copy of the untouched five-leg fixture, for a test that changes it.
    QString freshFixture(const QString& name) const
    {
        QFile::remove(file(name));
        return QFile::copy(file(u"limpo.sqlite"_s), file(name)) ? file(name) : QString();
    }
    // A run of branch 0001 on 06/03/2024 over `fixture`; `extra` after those.
    static BatchResult runOn(const QString& fixture, const QStringList& extra,
                             const QString& locale)
    {
        return runBatch(QStringList{u"--banco-servidor"_s, fixture, u"--filial"_s, u"0001"_s,
                                    u"--data"_s, u"06/03/2024"_s} +
                            extra,
                        locale);
    }
    static QStringList csvLines(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return {u"no file"_s};
        QStringList lines = QString::fromUtf8(in.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // the column titles
        return lines;
    }
    static void addLocales(const std::function<void(const QString& tag, const QString&)>& rows)
    {
        for (const QString& locale : {u"pt_BR.UTF-8"_s, u"C.UTF-8"_s})
            rows(locale.section(u'.', 0, 0), locale);
    }
    // The legs and days of a --dados file, as "company/flight/leg/day".
    static QStringList legDays(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QJsonValue& r : QJsonDocument::fromJson(in.readAll())[u"rows"_s].toArray())
            out << QStringList{r[u"SGCIA"_s].toString(), r[u"NRVOO"_s].toString(),
                               r[u"CDTRECHO"_s].toString(), r[u"INDPERIODO"_s].toString()}
                       .join(u'/');
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(file(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
        QVERIFY(QFile::copy(file(u"servidor.sqlite"_s), file(u"limpo.sqlite"_s)));
    }

    void changesSinceTheLastPlan()
    {
        QVERIFY(changesReport({}, u"nenhum.csv"_s).contains(u"Não há plano anterior"_s));

        const BatchResult first = runBatch(
            run({u"--saida"_s, file(u"plano.pdf"_s), u"--dados"_s, file(u"plano.json"_s)}));
        QCOMPARE(first.stderrLines, QStringList());
        QCOMPARE(first.exitCode, 0);
        QVERIFY(QFile::exists(file(u"historico/historico-planos.sqlite"_s)));
        QVERIFY(changesReport({}, u"igual.csv"_s).contains(u"Nenhuma alteração"_s));

        // The fixture changes: the first leg of the plan ends before the day, and the first
        // service of the second loads 7 more.
        QFile in(file(u"plano.json"_s));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(in.readAll())[u"rows"_s].toArray();
        QVERIFY(rows.size() >= 2);
        const auto legOf = [](const QJsonValue& r) {
            return QStringList{r[u"CDCIA"_s].toString(), r[u"NRVOO"_s].toString(),
                               r[u"CDTRECHO"_s].toString()};
        };
        const QJsonObject gone = rows.at(0).toObject();
        QJsonObject kept;
        QString cls;
        for (const QJsonValue& r : rows) {
            for (const QString& code : {u"0001"_s, u"0002"_s, u"0003"_s, u"0000"_s})
                if (kept.isEmpty() && legOf(r) != legOf(gone) &&
                    !r[u"CDSERV"_s + code].toString().isEmpty()) {
                    kept = r.toObject();
                    cls = code;
                }
        }
        QVERIFY(!kept.isEmpty());
        m_removedFlight = gone[u"NRVOO"_s].toString();
        m_changedService = kept[u"CDSERV"_s + cls].toString().section(u"\r\n"_s, 0, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fixture"_s);
            db.setDatabaseName(file(u"servidor.sqlite"_s));
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare(u"UPDATE TRECHO SET DTFIMVALID = '2024-01-01' WHERE CDFILIAL = '0001' AND "
                      "CDCIA = ? AND NRVOO = ? AND CDTRECHO = ?"_s);
            for (const char16_t* f : {u"CDCIA", u"NRVOO", u"CDTRECHO"})
                q.addBindValue(gone[QString::fromUtf16(f)].toString());
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), 1);
            q.prepare(u"UPDATE CARGATRECHO SET QTSERVFIX = QTSERVFIX + 7 WHERE CDFILIAL = '0001' "
                      "AND CDCIA = ? AND NRVOO = ? AND CDTRECHO = ? AND CDCLASSE = ? AND "
                      "CDSERVICO = ?"_s);
            for (const char16_t* f : {u"CDCIA", u"NRVOO", u"CDTRECHO"})
                q.addBindValue(kept[QString::fromUtf16(f)].toString());
            q.addBindValue(cls);
            q.addBindValue(m_changedService);
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"fixture"_s);

        const QString text = changesReport({}, u"alteracoes.csv"_s);
        QVERIFY2(text.contains(u"Trecho excluído"_s) && text.contains(m_removedFlight),
                 qPrintable(text));
        QVERIFY2(text.contains(u"Quantidade alterada"_s) && text.contains(m_changedService) &&
                     text.contains(u"+7"_s),
                 qPrintable(text));
        // The changes report records no plan: asked again, it says the same.
        QCOMPARE(changesReport({}, u"de-novo.csv"_s), text);

        // Against the first run's data file instead of the history: the same changes.
        const QString fromFile =
            changesReport({u"--comparar-com"_s, file(u"plano.json"_s)}, u"arquivo.csv"_s);
        QVERIFY2(fromFile.contains(u"Trecho excluído"_s) && fromFile.contains(u"+7"_s),
                 qPrintable(fromFile));
    }

    // --comparar-com with the --dados of another plan: one line saying what differs, no
    // false changes; a file that does not say its criteria is compared with a warning.
    void fileOfAnotherPlan_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("earlier"); // the earlier run's options
        QTest::addColumn<bool>("withoutHeader");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("messages");
        const QString other = u"Não comparado: o plano do arquivo anterior.json "_s;
        addLocales([&](const QString& tag, const QString& locale) {
            QTest::addRow("%s: another branch", qPrintable(tag))
                << locale << QStringList{u"--filial"_s, u"0002"_s} << false
                << other + u"é de outra filial (0002)"_s << QStringList();
            QTest::addRow("%s: another day", qPrintable(tag))
                << locale << QStringList{u"--data"_s, u"07/03/2024"_s} << false
                << other + u"é de outra data de referência (07/03/2024)."_s << QStringList();
            QTest::addRow("%s: other criteria", qPrintable(tag))
                << locale << QStringList{u"--cias"_s, u"0101"_s} << false
                << other + u"desta filial e data de referência foi gerado com outros critérios"_s
                << QStringList();
            QTest::addRow("%s: older file, criteria unknown", qPrintable(tag))
                << locale << QStringList() << true
                << u"Nenhuma alteração em relação ao plano do arquivo anterior.json."_s
                << QStringList{u"aviso: O arquivo anterior.json não diz com que critérios o "
                               "plano foi gerado (critérios desconhecidos): comparado sem "
                               "conferi-los com os deste plano."_s};
        });
    }
    void fileOfAnotherPlan()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, earlier);
        QFETCH(bool, withoutHeader);
        QFETCH(QString, line);
        QFETCH(QStringList, messages);
        const QString fixture = freshFixture(u"outro.sqlite"_s);
        QVERIFY(!fixture.isEmpty());
        // The earlier plan, its options over branch 0001 on 06/03/2024.
        QStringList args{u"--banco-servidor"_s, fixture,        u"--filial"_s, u"0001"_s,
                         u"--data"_s,           u"06/03/2024"_s};
        for (qsizetype i = 0; i + 1 < earlier.size(); i += 2) {
            const qsizetype at = args.indexOf(earlier[i]);
            if (at >= 0)
                args[at + 1] = earlier[i + 1];
            else
                args << earlier[i] << earlier[i + 1];
        }
        const QString data = file(u"anterior.json"_s);
        QFile::remove(data);
        const BatchResult first = runBatch(
            args + QStringList{u"--saida"_s, file(u"anterior.csv"_s), u"--dados"_s, data}, locale);
        QCOMPARE(first.exitCode, 0);
        if (withoutHeader) { // as an older kivhost wrote it
            QFile in(data);
            QVERIFY(in.open(QIODevice::ReadWrite));
            QList<QByteArray> lines = in.readAll().split('\n');
            QVERIFY(lines.value(1).startsWith("  \"plan\": "));
            lines.removeAt(1);
            in.resize(0);
            in.write(lines.join('\n'));
        }

        const QString out = file(u"comparado.csv"_s);
        QFile::remove(out);
        const BatchResult r = runOn(fixture,
                                    {u"--relatorio"_s, u"Alterações do Plano"_s, u"--saida"_s, out,
                                     u"--comparar-com"_s, data},
                                    locale);
        QCOMPARE(r.stderrLines, messages);
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = csvLines(out);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(line), qPrintable(lines.first()));
    }

    // Every leg of the day cancelled: every leg and day of the earlier plan is listed as
    // removed, against the history as against a file, in one file or one per company.
    void everyLegCancelled_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("perCompany");
        addLocales([](const QString& tag, const QString& locale) {
            QTest::addRow("%s: history", qPrintable(tag)) << locale << false << false;
            QTest::addRow("%s: file", qPrintable(tag)) << locale << true << false;
            QTest::addRow("%s: file, one per company", qPrintable(tag)) << locale << true << true;
            QTest::addRow("%s: history, one per company", qPrintable(tag))
                << locale << false << true;
        });
    }
    void everyLegCancelled()
    {
        QFETCH(QString, locale);
        QFETCH(bool, fromFile);
        QFETCH(bool, perCompany);
        const QString fixture = freshFixture(u"cancelado.sqlite"_s);
        QVERIFY(!fixture.isEmpty());
        const QString history = file(u"historico-cancelado"_s);
        QDir(history).removeRecursively();
        const QString data = file(u"antes.json"_s);
        const BatchResult first = runOn(
            fixture,
            {u"--saida"_s, file(u"antes.pdf"_s), u"--dados"_s, data, u"--historico"_s, history},
            locale);
        QCOMPARE(first.exitCode, 0);
        const QStringList before = legDays(data);
        QVERIFY(!before.isEmpty());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"cancelado"_s);
            db.setDatabaseName(fixture);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.exec(u"UPDATE TRECHO SET DTFIMVALID = '2024-01-01' WHERE CDFILIAL = '0001'"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"cancelado"_s);

        QDir out(file(u"cancelado"_s));
        QVERIFY(out.removeRecursively() && QDir().mkpath(out.path()));
        QStringList args{
            u"--relatorio"_s, u"Alterações do Plano"_s,
            u"--historico"_s, history,
            u"--saida"_s,     out.filePath(perCompany ? u"alt-{cia}.csv"_s : u"alt.csv"_s)};
        if (fromFile)
            args << u"--comparar-com"_s << data;
        if (perCompany)
            args << u"--por-companhia"_s;
        const BatchResult r = runOn(fixture, args, locale);
        QCOMPARE(r.exitCode, 0);

        // What each file lists, as "company/flight/leg/day" of the legs removed.
        QStringList removed;
        QStringList companies; // of the earlier plan
        for (const QString& leg : before)
            if (!companies.contains(leg.section(u'/', 0, 0)))
                companies << leg.section(u'/', 0, 0);
        companies.sort();
        QStringList files;
        for (const QString& c : std::as_const(companies))
            files << (perCompany ? u"alt-%1.csv"_s.arg(c) : u"alt.csv"_s);
        files.removeDuplicates();
        QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        for (const QString& name : std::as_const(files))
            for (const QString& line : csvLines(out.filePath(name))) {
                const QStringList f = line.split(u';');
                QVERIFY2(f.value(6) == u"Trecho excluído", qPrintable(line));
                // Period;Date;Company;Flight;Leg;...: a company's file holds its legs only.
                if (perCompany)
                    QCOMPARE(u"alt-%1.csv"_s.arg(f.value(2)), name);
                removed << QStringList{f.value(2), f.value(3), f.value(4), f.value(0)}.join(u'/');
            }
        QCOMPARE(removed.size(), before.size());
        // Companies picked that had no leg before either get a notice; those that had, a file.
        for (const QString& line : std::as_const(r.stderrLines)) {
            QVERIFY2(perCompany && line.startsWith(u"aviso: A companhia "_s) &&
                         line.endsWith(u"não tem trechos no plano: nenhum arquivo gravado para "
                                       "ela."_s),
                     qPrintable(line));
            for (const QString& c : std::as_const(companies))
                QVERIFY2(!line.startsWith(u"aviso: A companhia %1 "_s.arg(c)), qPrintable(line));
        }
    }

    // A summary printed or saved is no plan the stations hold: it records no baseline.
    void derivedReportsRecordNoBaseline_data()
    {
        QTest::addColumn<QString>("locale");
        addLocales([](const QString& tag, const QString& locale) {
            QTest::newRow(qPrintable(tag)) << locale;
        });
    }
    void derivedReportsRecordNoBaseline()
    {
        QFETCH(QString, locale);
        const QString history = file(u"historico-resumo"_s);
        QDir(history).removeRecursively();
        const QString fixture = file(u"limpo.sqlite"_s);
        const auto changes = [&] {
            const QString out = file(u"resumo-alteracoes.csv"_s);
            QFile::remove(out);
            const BatchResult r = runOn(fixture,
                                        {u"--historico"_s, history, u"--relatorio"_s,
                                         u"Alterações do Plano"_s, u"--saida"_s, out},
                                        locale);
            return r.exitCode == 0 ? csvLines(out).join(u'\n') : r.stderrLines.join(u'\n');
        };
        const BatchResult summary =
            runOn(fixture,
                  {u"--historico"_s, history, u"--relatorio"_s, u"Resumo de Produção"_s,
                   u"--saida"_s, file(u"resumo.csv"_s)},
                  locale);
        QCOMPARE(summary.stderrLines, QStringList());
        QCOMPARE(summary.exitCode, 0);
        QVERIFY(changes().contains(u"Não há plano anterior"_s));
        // The plan itself does.
        const BatchResult plan =
            runOn(fixture, {u"--historico"_s, history, u"--saida"_s, file(u"resumo-plano.pdf"_s)},
                  locale);
        QCOMPARE(plan.exitCode, 0);
        QVERIFY(changes().contains(u"Nenhuma alteração"_s));
    }

    void notAPlanFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("corrupt") << QByteArray("{\"columns\": [") << u"está corrompido"_s;
        QTest::newRow("foreign") << QByteArray("{\"title\": \"Plano\", \"page\": {}}")
                                 << u"não é um arquivo de dados do plano"_s;
    }
    void notAPlanFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString bad = file(u"ruim.json"_s);
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        QFile::remove(file(u"ruim.csv"_s));
        const BatchResult r =
            runBatch(run({u"--relatorio"_s, u"Alterações do Plano"_s, u"--saida"_s,
                          file(u"ruim.csv"_s), u"--comparar-com"_s, bad}));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.stderrLines.size(), 1);
        QVERIFY2(r.stderrLines.first().startsWith(u"erro: "_s) &&
                     r.stderrLines.first().contains(message) &&
                     r.stderrLines.first().contains(u"ruim.json"_s),
                 qPrintable(r.stderrLines.first()));
        QVERIFY(!QFile::exists(file(u"ruim.csv"_s)));
    }
};

QTEST_GUILESS_MAIN(TestBatchChanges)
#include "tst_batchchanges.moc"
