#include "TestLocale.h"

#include <QTest>

#include <langinfo.h>
#include <locale.h>

using namespace Qt::Literals::StringLiterals;

// The locales the suite runs its outputs in are installed: the tests registered in them
// depend on this one, so a machine without them fails the suite instead of passing it on
// the C locale alone.
class TestLocales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installed_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names =
            QString::fromUtf8(KIV_TEST_LOCALES).split(u',', Qt::SkipEmptyParts);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    void installed()
    {
        QFETCH(QString, name);
        const QByteArray wanted = name.toLocal8Bit();
        locale_t probe = newlocale(LC_ALL_MASK, wanted.constData(), locale_t(nullptr));
        QVERIFY2(probe != locale_t(nullptr),
                 qPrintable(u"%1 is missing: scripts/setup generates it"_s.arg(name)));
        // The decimal comma is what the Brazilian outputs are tested for.
        if (name.startsWith(u"pt_BR"))
            QCOMPARE(QByteArray(nl_langinfo_l(RADIXCHAR, probe)), QByteArray(","));
        freelocale(probe);
    }
};

QTEST_GUILESS_MAIN(TestLocales)
#include "tst_locales.moc"
