// Date-time values as day counts since 30 December 1899, times of day included.
#include "base/DayCount.h"

#include <QtTest>

// The three value rows in bothWays include negative counts, where the day part and the time part
// run in opposite directions.
class TestDayCount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothWays_data();
    void bothWays();
    void dateDropsTheFraction();
    void fromVariant();
};

void TestDayCount::bothWays_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("first day of 1900") << 2.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("6 March 2024, 18:00") << 45357.75 << QDateTime(QDate(2024, 3, 6), QTime(18, 0));
    QTest::newRow("5 March 2024, midnight") << 45356.0 << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("noon") << 45357.5 << QDateTime(QDate(2024, 3, 6), QTime(12, 0));
    QTest::newRow("a second before midnight")
        << 45357.0 + 86399.0 / 86400.0 << QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59));
    // The whole part picks the day and the fraction is added as time after its midnight: -1 is 29
    // December and 0.25 is 06:00. Plain arithmetic on -1.25 would land on 28 December at 18:00.
    QTest::newRow("before the epoch, fraction counts forward")
        << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("two days before, evening")
        << -2.75 << QDateTime(QDate(1899, 12, 28), QTime(18, 0));
}

void TestDayCount::bothWays()
{
    QFETCH(double, days);
    QFETCH(QDateTime, dateTime);
    // QDateTime compares to the millisecond, so the fraction must be rounded to a whole time.
    QCOMPARE(DayCount::toDateTime(days), dateTime);
    QCOMPARE(DayCount::fromDateTime(dateTime), days);
    QCOMPARE(DayCount::fromVariant(QVariant(dateTime)), days);
}

void TestDayCount::dateDropsTheFraction()
{
    QCOMPARE(DayCount::toDate(45357.75), QDate(2024, 3, 6));
    // Rounding is towards zero, giving day -1; rounding down would give 28 December.
    QCOMPARE(DayCount::toDate(-1.25), QDate(1899, 12, 29));
    QCOMPARE(DayCount::fromDate(QDate(2024, 3, 6)), 45357.0);
    // A null date gives the same number as the epoch, so the count alone cannot tell them apart.
    QCOMPARE(DayCount::fromDate(QDate()), 0.0);
    QCOMPARE(DayCount::epoch(), QDate(1899, 12, 30));
}

void TestDayCount::fromVariant()
{
    QCOMPARE(DayCount::fromVariant(QVariant(QDate(2024, 3, 6))), 45357.0);
    QCOMPARE(DayCount::fromVariant(QVariant(45357.75)), 45357.75);
    QCOMPARE(DayCount::fromVariant(QVariant(7)), 7.0);
}

QTEST_APPLESS_MAIN(TestDayCount)
#include "tst_daycount.moc"
