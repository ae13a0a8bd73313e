#include "base/CNumericLocale.h"

#include <QtTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// How the C library writes 0.979 and reads "0.5" on the calling thread.
QString written()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", 0.979);
    return QString::fromLatin1(text);
}

bool readsPoint()
{
    const char* text = "0.5";
    char* end = nullptr;
    return std::strtod(text, &end) == 0.5 && *end == '\0';
}

} // namespace

// The C library's numbers on a thread under the guard, in the user's locale and in C: the
// file form inside, the user's outside and on every other thread, the rest of the locale kept.
class TestCNumericLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setlocale(LC_ALL, "C.UTF-8"); }

    void numbersAsInFiles_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("users");
        QTest::newRow("pt_BR") << QByteArray("pt_BR.UTF-8") << u"0,979"_s;
        QTest::newRow("C") << QByteArray("C.UTF-8") << u"0.979"_s;
    }
    void numbersAsInFiles()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, users);
        QVERIFY2(setlocale(LC_ALL, locale.constData()), locale.constData());
        QCOMPARE(written(), users);
        {
            const CNumericLocale guard;
            QCOMPARE(written(), u"0.979"_s);
            QVERIFY(readsPoint());
            QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
            QString elsewhere;
            std::thread other([&elsewhere] { elsewhere = written(); });
            other.join();
            QCOMPARE(elsewhere, users);
            {
                const CNumericLocale inner;
                QCOMPARE(written(), u"0.979"_s);
            }
            QCOMPARE(written(), u"0.979"_s);
        }
        QCOMPARE(written(), users);
    }
};

QTEST_GUILESS_MAIN(TestCNumericLocale)
#include "tst_cnumericlocale.moc"
