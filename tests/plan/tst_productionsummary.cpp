#include "base/HostError.h"
#include "plan/ProductionSummary.h"
#include "plan/ProductionSummarySource.h"
#include "tests/report/support/ReportFixture.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A line as "day|service|class|quantity|legs", the quantity in its shortest exact form.
QStringList texts(const ProductionSummary& summary)
{
    QStringList out;
    for (const ProductionSummary::Line& l : summary.lines())
        out << u"%1|%2|%3|%4|%5"_s.arg(
            l.day, l.service, l.classAbbreviation,
            QLocale::c().toString(l.quantity, 'f', QLocale::FloatingPointShortest),
            QString::number(l.legs));
    return out;
}

fixture::Service service(const QString& code, const QString& quantity)
{
    return {code, u"Serviço "_s + code, quantity, u"I"_s};
}

} // namespace

// The kitchen's totals of a plan: added as numbers, per day, service and class.
class TestProductionSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void totals_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("quarter");
        QTest::newRow("comma") << u"pt_BR"_s << u"2,5"_s << u"0,25"_s;
        QTest::newRow("point") << u"C"_s << u"2.5"_s << u"0.25"_s;
    }
    // Two legs on the daily plan, one on Monday, and a Sunday leg with no service at all.
    void totals()
    {
        QFETCH(QString, locale);
        QFETCH(QString, half);
        QFETCH(QString, quarter);
        QLocale::setDefault(QLocale(locale));
        fixture::Row first;
        first.classes = {{service(u"REF01"_s, half)},
                         {service(u"REF01"_s, quarter), service(u"BEB02"_s, u"10"_s)}};
        fixture::Row second;
        second.flight = u"5678"_s;
        second.classes = {{}, {service(u"REF01"_s, u"1"_s)}};
        fixture::Row monday;
        monday.day = u"3"_s;
        monday.dayName = u"Segunda-Feira"_s;
        monday.classes = {{service(u"BEB02"_s, u"3"_s)}};
        fixture::Row sunday;
        sunday.day = u"2"_s;
        sunday.dayName = u"Domingo"_s;
        // Rows in the plan's order (newest first) need not be in the summary's.
        const auto plan =
            fixture::dataset(fixture::standardClasses(), {monday, second, sunday, first});
        const ProductionSummary summary(*plan);
        QCOMPARE(texts(summary), (QStringList{
                                     u"1|BEB02|ECON|10|1"_s,
                                     u"1|BEB02|Total|10|1"_s,
                                     u"1|REF01|EXEC|2.5|1"_s,
                                     u"1|REF01|ECON|1.25|2"_s,
                                     u"1|REF01|Total|3.75|2"_s,
                                     u"3|BEB02|EXEC|3|1"_s,
                                     u"3|BEB02|Total|3|1"_s,
                                 }));

        // The dataset the report prints carries the totals as numbers.
        const auto printed = summary.dataset();
        QCOMPARE(printed->recordCount(), 7);
        printed->first();
        printed->next();
        printed->next();
        QCOMPARE(printed->value(u"DSPERIODO"_s).toString(), u"Diário"_s);
        QCOMPARE(printed->value(u"CDSERV"_s).toString(), u"REF01"_s);
        QCOMPARE(printed->value(u"DSSERV"_s).toString(), u"Serviço REF01"_s);
        QCOMPARE(printed->value(u"QTSERV"_s).metaType(), QMetaType::fromType<double>());
        QCOMPARE(printed->value(u"QTSERV"_s).toDouble(), 2.5);
        QCOMPARE(printed->value(u"QTTRECHOS"_s).toInt(), 1);
        QCOMPARE(printed->value(u"DTPREV"_s).toDate(), QDate(2024, 3, 6));
    }

    // Decimal texts add up as decimals: no binary noise reaches the kitchen's sheet.
    void decimalsAddExactly()
    {
        QLocale::setDefault(QLocale(u"pt_BR"_s));
        fixture::Row first, second, third;
        first.classes = {{service(u"SOB03"_s, u"0,1"_s)}};
        second.flight = u"2"_s;
        second.classes = {{service(u"SOB03"_s, u"0,2"_s)}};
        third.flight = u"3"_s;
        third.classes = {{}, {service(u"SOB03"_s, u"54,3"_s)}};
        // Added in the plan's order: 0.1 + 0.2 is 0.30000000000000004 in binary, and
        // 0.1 + 0.2 + 54.3 is 54.599999999999994.
        const auto plan = fixture::dataset(fixture::standardClasses(), {first, second, third});
        QCOMPARE(texts(ProductionSummary(*plan)),
                 (QStringList{u"1|SOB03|EXEC|0.3|2"_s, u"1|SOB03|ECON|54.3|1"_s,
                              u"1|SOB03|Total|54.6|3"_s}));
    }

    // A plan whose legs carry no service has nothing for the kitchen: the report engine then
    // says there is nothing to print.
    void noServicesNoLines()
    {
        const auto plan =
            fixture::dataset(fixture::standardClasses(), {fixture::Row(), fixture::Row()});
        QVERIFY(ProductionSummary(*plan).lines().isEmpty());
        QVERIFY(ProductionSummarySource::dataset(*plan)->isEmpty());
    }

    void notANumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("letters") << u"pt_BR"_s << u"dez"_s;
        QTest::newRow("empty") << u"pt_BR"_s << QString();
        QTest::newRow("group separator") << u"pt_BR"_s << u"1.234,5"_s;
        QTest::newRow("other locale's comma") << u"C"_s << u"2,5"_s;
    }
    // Never a silent zero: the error names the leg, the service and the text.
    void notANumber()
    {
        QFETCH(QString, locale);
        QFETCH(QString, quantity);
        QLocale::setDefault(QLocale(locale));
        fixture::Row row;
        row.classes = {{service(u"REF01"_s, u"1"_s), service(u"SOB03"_s, quantity)}};
        const auto plan = fixture::dataset(fixture::standardClasses(), {row});
        try {
            ProductionSummary summary(*plan);
            QFAIL("no error");
        } catch (const HostError& e) {
            for (const QString& part :
                 {u"KV1234/01"_s, u"SOB03"_s, u"EXEC"_s, u"\"%1\""_s.arg(quantity)})
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestProductionSummary)
#include "tst_productionsummary.moc"
