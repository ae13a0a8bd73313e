// The limits of the methods' arguments: every argument stored in or compared with a column is
// refused (-32602, naming the column and its length) before any statement runs, so that both
// engines answer alike where PostgreSQL would refuse a long text and SQLite store it.
#include "FixtureDatabase.h"

#include "appserver/EmbeddedAppServer.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestLimits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    TNetConnection m_net;

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        m_file = newDatabase(m_dir, u"limits"_s);
        QVERIFY(!m_file.isEmpty());
        createFixtureDatabase(m_file);
        startEmbeddedAppServer(m_file);
        m_net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
        m_net.Open();
    }
    void cleanupTestCase()
    {
        m_net.Close();
        stopEmbeddedAppServer();
    }

    void argumentLimits_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QVariant date = DayCount::fromDate(QDate(2024, 3, 6));
        const QString code20(20, u'9'), code21(21, u'9');
        const auto seta = [&](const QString& branch, const QString& cia, const QString& voo,
                              const QString& trecho, const QString& code) {
            return QVariantList{branch, date, cia, voo, trecho, date, code};
        };
        const auto rel = [&](const QString& code, const QString& branch) {
            return QVariantList{date, code, u"1"_s, u"3"_s, u"2"_s, u"5"_s, branch};
        };
        QTest::newRow("GetCompanhia branch")
            << u"GetCompanhia"_s << QVariantList{u"N"_s, u"N"_s, u"00001"_s}
            << u"GetCompanhia: CDFILIAL com 5 caracteres; o limite é 4."_s;
        QTest::newRow("GetVooTrecho company in the list")
            << u"GetVooTrecho"_s << QVariantList{u"_0101_01020"_s, u"%"_s, u"_______"_s, u"0001"_s}
            << u"GetVooTrecho: CDCIA com 5 caracteres; o limite é 4."_s;
        QTest::newRow("GetVooTrecho text spliced into a code")
            << u"GetVooTrecho"_s
            << QVariantList{u"_0101') OR ('1'='1"_s, u"%"_s, u"_______"_s, u"0001"_s}
            << u"GetVooTrecho: CDCIA com 17 caracteres; o limite é 4."_s;
        QTest::newRow("GetVooTrecho branch")
            << u"GetVooTrecho"_s << QVariantList{u"_0101"_s, u"%"_s, u"_______"_s, u"000001"_s}
            << u"GetVooTrecho: CDFILIAL com 6 caracteres; o limite é 4."_s;
        QTest::newRow("SetaSTP branch")
            << u"SetaSTP"_s << seta(u"00001"_s, u"0101"_s, u"100"_s, u"0001"_s, u"1"_s)
            << u"SetaSTP: CDFILIAL com 5 caracteres; o limite é 4."_s;
        QTest::newRow("SetaSTP company")
            << u"SetaSTP"_s << seta(u"0001"_s, u"01010"_s, u"100"_s, u"0001"_s, u"1"_s)
            << u"SetaSTP: CDCIA com 5 caracteres; o limite é 4."_s;
        QTest::newRow("SetaSTP flight")
            << u"SetaSTP"_s << seta(u"0001"_s, u"0101"_s, u"100000"_s, u"0001"_s, u"1"_s)
            << u"SetaSTP: NRVOO com 6 caracteres; o limite é 5."_s;
        QTest::newRow("SetaSTP leg")
            << u"SetaSTP"_s << seta(u"0001"_s, u"0101"_s, u"100"_s, u"00001"_s, u"1"_s)
            << u"SetaSTP: CDTRECHO com 5 caracteres; o limite é 4."_s;
        QTest::newRow("SetaSTP work code")
            << u"SetaSTP"_s << seta(u"0001"_s, u"0101"_s, u"100"_s, u"0001"_s, code21)
            << u"SetaSTP: CDTRAB com 21 caracteres; o limite é 20."_s;
        QTest::newRow("SetaSTP at every limit")
            << u"SetaSTP"_s << seta(u"0001"_s, u"0101"_s, u"10000"_s, u"0001"_s, code20) << u""_s;
        QTest::newRow("GetRelPlanoVoo work code")
            << u"GetRelPlanoVoo"_s << rel(code21, u"0001"_s)
            << u"GetRelPlanoVoo: CDTRAB com 21 caracteres; o limite é 20."_s;
        QTest::newRow("GetRelPlanoVoo branch")
            << u"GetRelPlanoVoo"_s << rel(u"1"_s, u"00001"_s)
            << u"GetRelPlanoVoo: CDFILIAL com 5 caracteres; o limite é 4."_s;
        QTest::newRow("GetRelPlanoVoo at its limits")
            << u"GetRelPlanoVoo"_s << rel(code20, u"0001"_s) << u""_s;
        QTest::newRow("DelReg work code") << u"DelReg"_s << QVariantList{date, code21, u"0001"_s}
                                          << u"DelReg: CDTRAB com 21 caracteres; o limite é 20."_s;
        QTest::newRow("DelReg branch") << u"DelReg"_s << QVariantList{date, u"1"_s, u"00001"_s}
                                       << u"DelReg: CDFILIAL com 5 caracteres; o limite é 4."_s;
        QTest::newRow("PrxCodigo key") << u"PrxCodigo"_s << QVariantList{QString(81, u'K')}
                                       << u"PrxCodigo: a chave deve ter de 1 a 80 caracteres."_s;
        QTest::newRow("PrxCodigo key at its limit")
            << u"PrxCodigo"_s << QVariantList{QString(80, u'K')} << u""_s;

        // Characters are code points, as the columns count them: an emoji is one, though two
        // UTF-16 units.
        const auto emoji = [](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += u"\U0001F600"_s;
            return s;
        };
        QTest::newRow("three emoji are 3 characters")
            << u"SetaSTP"_s << seta(u"0001"_s, emoji(3), u"100"_s, u"0001"_s, code20) << u""_s;
        QTest::newRow("five emoji are 5 characters")
            << u"SetaSTP"_s << seta(u"0001"_s, emoji(5), u"100"_s, u"0001"_s, code20)
            << u"SetaSTP: CDCIA com 5 caracteres; o limite é 4."_s;
        QTest::newRow("PrxCodigo key of 80 emoji")
            << u"PrxCodigo"_s << QVariantList{emoji(80)} << u""_s;
        QTest::newRow("PrxCodigo key of 81 emoji")
            << u"PrxCodigo"_s << QVariantList{emoji(81)}
            << u"PrxCodigo: a chave deve ter de 1 a 80 caracteres."_s;

        // NUL, or half of a UTF-16 pair, in any text argument, stored or only read.
        const QString nul = u"A"_s + QChar(0) + u"B"_s;
        const QString half = u"A"_s + QChar(0xD83D);
        QTest::newRow("NUL in a work code")
            << u"SetaSTP"_s << seta(u"0001"_s, u"0101"_s, u"100"_s, u"0001"_s, nul)
            << u"SetaSTP: o argumento 7 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("NUL in a counter key")
            << u"PrxCodigo"_s << QVariantList{nul}
            << u"PrxCodigo: o argumento 1 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("NUL in a pick flag")
            << u"GetCompanhia"_s << QVariantList{nul, u"2"_s, u"0001"_s}
            << u"GetCompanhia: o argumento 1 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("NUL in the crew text")
            << u"GetCountClasse"_s << QVariantList{nul}
            << u"GetCountClasse: o argumento 1 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("NUL in a service flag")
            << u"GetRelPlanoVoo"_s
            << QVariantList{date, code20, nul, u"3"_s, u"2"_s, u"5"_s, u"0001"_s}
            << u"GetRelPlanoVoo: o argumento 3 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("NUL in a company list")
            << u"GetVooTrecho"_s << QVariantList{u"_01"_s + nul, u"%"_s, u"_______"_s, u"0001"_s}
            << u"GetVooTrecho: o argumento 1 contém o caractere nulo (U+0000)."_s;
        QTest::newRow("half a pair in a counter key")
            << u"PrxCodigo"_s << QVariantList{half}
            << u"PrxCodigo: o argumento 1 contém metade de um par UTF-16 (um surrogate sem o "
               u"outro)."_s;
    }
    void argumentLimits()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, params);
        QFETCH(QString, refusal);
        QList<CallArg> args;
        for (const QVariant& p : params)
            args.append(CallArg(p));
        try {
            m_net.AppServer().call(
                method, args); // an unknown leg is then the method's own refusal (status 1)
            QVERIFY2(refusal.isEmpty(), "the call was accepted");
        } catch (const RemoteError& e) {
            QCOMPARE(e.code(), int(JsonRpc::InvalidParams));
            QCOMPARE(e.message(), refusal);
        }
        QDateTime dtTrab(QDate(2024, 3, 6), QTime(0, 0));
        QString code(20, u'9');
        m_net.AppServer().call(u"DelReg"_s, {byRef(dtTrab), byRef(code), u"0001"_s});
        QCOMPARE(countRows(m_file, u"RELPLANOVOO"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
