// SSIM's days of operation (Monday = 1 .. Sunday = 7) turned into the periodicity our legs
// keep, Sunday first.
#include "import/SsimDays.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSsimDays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodicity_data();
    void periodicity();
};

void TestSsimDays::periodicity_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("periodicity");
    QTest::newRow("Monday") << u"1      "_s << u"0100000"_s;
    QTest::newRow("Tuesday") << u" 2     "_s << u"0010000"_s;
    QTest::newRow("Wednesday") << u"  3    "_s << u"0001000"_s;
    QTest::newRow("Thursday") << u"   4   "_s << u"0000100"_s;
    QTest::newRow("Friday") << u"    5  "_s << u"0000010"_s;
    QTest::newRow("Saturday") << u"     6 "_s << u"0000001"_s;
    QTest::newRow("Sunday") << u"      7"_s << u"1000000"_s;
    QTest::newRow("every day") << u"1234567"_s << u"1111111"_s;
    QTest::newRow("no day") << u"       "_s << u"0000000"_s;
    QTest::newRow("weekdays") << u"12345  "_s << u"0111110"_s;
    QTest::newRow("Monday, Wednesday, Friday, Sunday") << u"1 3 5 7"_s << u"1101010"_s;
}

void TestSsimDays::periodicity()
{
    QFETCH(QString, days);
    QFETCH(QString, periodicity);
    QCOMPARE(SsimDays::periodicity(days), periodicity);
}

QTEST_GUILESS_MAIN(TestSsimDays)
#include "tst_ssimdays.moc"
