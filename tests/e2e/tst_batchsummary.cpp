#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// kivhost batch --relatorio "Resumo de Produção" on the embedded server over a five-leg
// fixture: the report box of the screen picks the summary, whose totals match the run's own
// --dados plan.
class TestBatchSummary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The plan of --dados: the sum of every quantity of every class and the services seen.
    static double planTotal(const QString& path, const QLocale& locale, QSet<QString>* services)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        double sum = 0;
        const QJsonObject data = QJsonDocument::fromJson(in.readAll()).object();
        for (const QJsonValue& row : data.value(u"rows"_s).toArray()) {
            const QJsonObject r = row.toObject();
            for (auto it = r.begin(); it != r.end(); ++it) {
                if (it.key().startsWith(u"QTPAXSERV"_s) && it->isString())
                    for (const QString& q : it->toString().split(u"\r\n"_s))
                        sum += locale.toDouble(q);
                if (it.key().startsWith(u"CDSERV"_s) && it->isString())
                    for (const QString& s : it->toString().split(u"\r\n"_s))
                        services->insert(s);
            }
        }
        return sum;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(m_dir.filePath(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
    }

    void summaryChosenByName_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("numbers");
        QTest::newRow("comma") << u"pt_BR.UTF-8"_s << u"pt_BR"_s;
        QTest::newRow("point") << u"C.UTF-8"_s << u"C"_s;
    }
    void summaryChosenByName()
    {
        QFETCH(QString, locale);
        QFETCH(QString, numbers);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString csv = m_dir.filePath(tag + u".csv"_s);
        const QString data = m_dir.filePath(tag + u".json"_s);
        const BatchResult run =
            runBatch({u"--banco-servidor"_s, m_dir.filePath(u"servidor.sqlite"_s), u"--filial"_s,
                      u"0001"_s, u"--data"_s, u"06/03/2024"_s, u"--relatorio"_s,
                      u"Resumo de Produção"_s, u"--saida"_s, csv, u"--dados"_s, data},
                     locale);
        QVERIFY(!run.crashed);
        QCOMPARE(run.stderrLines, QStringList());
        QCOMPARE(run.exitCode, 0);

        QFile in(csv);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(in.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.takeFirst(), u"Período - Data prevista;Cód.;Serviço;Classe;Qtde.;Trechos"_s);

        // Every service of the plan has its total line, and the totals add up to the plan.
        const QLocale written(numbers);
        QSet<QString> planServices, totalServices;
        const double want = planTotal(data, written, &planServices);
        double got = 0;
        for (const QString& line : std::as_const(lines)) {
            const QStringList f = line.split(u';');
            QCOMPARE(f.size(), 6);
            if (f[3] != u"Total")
                continue;
            totalServices.insert(f[1]);
            bool ok = false;
            got += written.toDouble(f[4], &ok);
            QVERIFY2(ok, qPrintable(line));
            QVERIFY(f[5].toInt() > 0);
        }
        QVERIFY(!planServices.isEmpty());
        QCOMPARE(totalServices, planServices);
        QVERIFY2(qAbs(got - want) < 1e-6, qPrintable(u"%1 != %2"_s.arg(got).arg(want)));
    }
};

QTEST_MAIN(TestBatchSummary)
#include "tst_batchsummary.moc"
