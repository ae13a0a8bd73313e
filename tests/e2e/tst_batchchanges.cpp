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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(file(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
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
