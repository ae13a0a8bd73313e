// The seven methods of Kiv33000.rdmPlanoAbast on a small fixture database, called as the
// screen calls them: through TNetConnection and the embedded transport; a lost DelReg not
// leaking into the next cycle.
#include "FixtureDatabase.h"

#include "appserver/EmbeddedAppServer.h"
#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "rpc/TNetConnection.h"
#include "wire/JsonRpc.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime workDate(QDate(2024, 3, 6), QTime(0, 0));

// "A|B|C" per row, from the named fields of a packet.
QStringList rowsOf(const DataPacket& p, const QStringList& fields)
{
    QStringList out;
    for (const QVariantList& row : p.rows) {
        QStringList cells;
        for (const QString& f : fields)
            cells.append(row[p.fieldIndex(f)].toString());
        out.append(cells.join(u'|'));
    }
    return out;
}

DataPacket payload(const QVariant& reply)
{
    const QVariantList items = reply.toList();
    if (items.size() != 3 || items[0].toInt() != 0)
        throw HostError(u"refused: "_s + items.value(1).toString());
    return items[2].value<DataPacket>();
}

} // namespace

class TestMethods : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    TNetConnection m_net;

    QVariant call(const QString& method, const QList<CallArg>& args)
    {
        return m_net.AppServer().call(method, args);
    }

    // SetaSTP + GetRelPlanoVoo for one leg and day under work code `code`.
    DataPacket plan(const QString& code, const QString& cia, const QString& voo,
                    const QString& trecho, const QDate& day, const QStringList& flags,
                    const QString& branch = u"0001"_s)
    {
        QDateTime dtTrab = workDate;
        double date = DayCount::fromDate(day);
        QString codTrab = code;
        const QVariantList prepared = call(u"SetaSTP"_s, {branch, byRef(dtTrab), cia, voo, trecho,
                                                          byRef(date), byRef(codTrab)})
                                          .toList();
        if (prepared.value(0).toInt() != 0)
            throw HostError(prepared.value(1).toString());
        return payload(call(u"GetRelPlanoVoo"_s, {byRef(dtTrab), byRef(codTrab), flags[0], flags[1],
                                                  flags[2], flags[3], branch}));
    }

    void dropScratch(const QString& code)
    {
        QDateTime dtTrab = workDate;
        QString codTrab = code;
        call(u"DelReg"_s, {byRef(dtTrab), byRef(codTrab), u"0001"_s});
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_TEST_ENGINE();
        QVERIFY(m_dir.isValid());
        m_file = newDatabase(m_dir, u"fixture"_s);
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

    void getCompanhia_data()
    {
        QTest::addColumn<QString>("national");
        QTest::addColumn<QString>("international");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty values read as N")
            << u""_s << u""_s << u"0001"_s
            << QStringList{u"N|1|0101|AAA - Alfa Linhas"_s, u"N|1|0102|BBB - Beta Aérea"_s,
                           u"N|2|0202|MMM - Mu Air"_s, u"N|2|0201|ZZZ - Zeta Airways"_s};
        QTest::newRow("national picked")
            << u"S"_s << u""_s << u"0001"_s
            << QStringList{u"S|1|0101|AAA - Alfa Linhas"_s, u"S|1|0102|BBB - Beta Aérea"_s,
                           u"N|2|0202|MMM - Mu Air"_s, u"N|2|0201|ZZZ - Zeta Airways"_s};
        QTest::newRow("international picked")
            << u"N"_s << u"S"_s << u"0001"_s
            << QStringList{u"N|1|0101|AAA - Alfa Linhas"_s, u"N|1|0102|BBB - Beta Aérea"_s,
                           u"S|2|0202|MMM - Mu Air"_s, u"S|2|0201|ZZZ - Zeta Airways"_s};
        QTest::newRow("other branch")
            << u"S"_s << u"S"_s << u"0002"_s
            << QStringList{u"S|1|0101|AAA - Alfa Linhas"_s, u"S|1|0103|CCC - Gama Regional"_s};
        QTest::newRow("unknown branch") << u"N"_s << u"N"_s << u"9999"_s << QStringList{};
        QTest::newRow("no branch yet") << u""_s << u""_s << u""_s << QStringList{};
    }
    void getCompanhia()
    {
        QFETCH(QString, national);
        QFETCH(QString, international);
        QFETCH(QString, branch);
        QFETCH(QStringList, rows);
        const DataPacket p = payload(call(u"GetCompanhia"_s, {national, international, branch}));
        QCOMPARE(p.fields, (QList<FieldDef>{{u"IDCHECK"_s, FieldType::String, 1},
                                            {u"IDNACCIA"_s, FieldType::String, 1},
                                            {u"CDCIA"_s, FieldType::String, 4},
                                            {u"DSCIA"_s, FieldType::String, 57}}));
        QCOMPARE(rowsOf(p, {u"IDCHECK"_s, u"IDNACCIA"_s, u"CDCIA"_s, u"DSCIA"_s}), rows);
    }

    void getVooTrecho_data()
    {
        QTest::addColumn<QString>("cias");
        QTest::addColumn<QString>("perfil");
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<QStringList>("legs");
        const QString all = u"_______"_s;
        QTest::newRow("any profile, any day")
            << u"_0101_0201"_s << u"%"_s << all
            << QStringList{u"0101|AAA|100|0001|1111111"_s, u"0101|AAA|100|0002|0101010"_s,
                           u"0101|AAA|200|0001|1000001"_s, u"0201|ZZZ|900|0001|1111111"_s};
        QTest::newRow("regular only")
            << u"_0101"_s << u"1"_s << all
            << QStringList{u"0101|AAA|100|0001|1111111"_s, u"0101|AAA|100|0002|0101010"_s};
        QTest::newRow("extra only")
            << u"_0101"_s << u"2"_s << all << QStringList{u"0101|AAA|200|0001|1000001"_s};
        QTest::newRow("daily legs only")
            << u"_0201_0101"_s << u"%"_s << u"1111111"_s
            << QStringList{u"0101|AAA|100|0001|1111111"_s, u"0201|ZZZ|900|0001|1111111"_s};
        QTest::newRow("flies on Sunday")
            << u"_0101_0201"_s << u"%"_s << u"2______"_s
            << QStringList{u"0101|AAA|100|0001|1111111"_s, u"0101|AAA|200|0001|1000001"_s,
                           u"0201|ZZZ|900|0001|1111111"_s};
        QTest::newRow("Monday or Tuesday")
            << u"_0101_0102"_s << u"%"_s << u"022____"_s
            << QStringList{u"0101|AAA|100|0001|1111111"_s, u"0101|AAA|100|0002|0101010"_s,
                           u"0102|BBB|300|0001|0010000"_s};
        QTest::newRow("company of another branch") << u"_0103"_s << u"%"_s << all << QStringList{};
        QTest::newRow("no company") << u""_s << u"%"_s << all << QStringList{};
        QTest::newRow("codes are bound, not spliced")
            << u"_0101_')--"_s << u"%"_s << u"1111111"_s
            << QStringList{u"0101|AAA|100|0001|1111111"_s};
    }
    void getVooTrecho()
    {
        QFETCH(QString, cias);
        QFETCH(QString, perfil);
        QFETCH(QString, periodo);
        QFETCH(QStringList, legs);
        const QString sentPeriodo = periodo;
        const DataPacket p = payload(
            call(u"GetVooTrecho"_s, {byRef(cias), byRef(perfil), byRef(periodo), u"0001"_s}));
        QCOMPARE(rowsOf(p, {u"CDCIA"_s, u"SGCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"PERIODICIDADE"_s}),
                 legs);
        QCOMPARE(periodo, sentPeriodo); // the caller goes on using its mask
    }

    void getVooTrechoRefusals_data()
    {
        QTest::addColumn<QString>("perfil");
        QTest::addColumn<QString>("periodo");
        QTest::newRow("unknown profile") << u"3"_s << u"_______"_s;
        QTest::newRow("short mask") << u"%"_s << u"111"_s;
    }
    void getVooTrechoRefusals()
    {
        QFETCH(QString, perfil);
        QFETCH(QString, periodo);
        const QVariantList reply =
            call(u"GetVooTrecho"_s, {u"_0101"_s, perfil, periodo, u"0001"_s}).toList();
        QCOMPARE(reply.value(0).toInt(), 1);
        QVERIFY(!reply.value(1).toString().isEmpty());
    }

    void planRows_data()
    {
        QTest::addColumn<QString>("leg"); // cia/voo/trecho
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QStringList>("rows"); // class|service|quantity|passengers
        const QStringList all{u"1"_s, u"3"_s, u"2"_s, u"5"_s};
        QTest::newRow("forecast of the date")
            << u"0101/100/0001"_s << QDate(2024, 3, 6) << all
            << QStringList{u"0000|REF001|6|6"_s,      u"0002|REF002|11|10"_s,
                           u"0003|HAN001|3|151"_s,    u"0003|MAN001|16.1|151"_s,
                           u"0003|MIS001|75.5|151"_s, u"0003|REF001|153|151"_s};
        QTest::newRow("leg default without forecast")
            << u"0101/100/0001"_s << QDate(2024, 3, 7) << all
            << QStringList{u"0000|REF001|6|6"_s,    u"0002|REF002|11|10"_s,
                           u"0003|HAN001|3|100"_s,  u"0003|MAN001|11|100"_s,
                           u"0003|MIS001|50|100"_s, u"0003|REF001|102|100"_s};
        QTest::newRow("meals only")
            << u"0101/100/0001"_s << QDate(2024, 3, 6)
            << QStringList{u"1"_s, u"0"_s, u"0"_s, u"0"_s}
            << QStringList{u"0000|REF001|6|6"_s, u"0002|REF002|11|10"_s, u"0003|REF001|153|151"_s};
        QTest::newRow("handling and manuseio")
            << u"0101/100/0001"_s << QDate(2024, 3, 6)
            << QStringList{u"0"_s, u"3"_s, u"0"_s, u"5"_s}
            << QStringList{u"0003|HAN001|3|151"_s, u"0003|MAN001|16.1|151"_s};
        QTest::newRow("no service type")
            << u"0101/100/0001"_s << QDate(2024, 3, 6)
            << QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s} << QStringList{};
        QTest::newRow("outside validity")
            << u"0101/100/0001"_s << QDate(2025, 1, 1) << all << QStringList{};
        QTest::newRow("on its weekday") << u"0102/300/0001"_s << QDate(2024, 3, 5) << all
                                        << QStringList{u"0003|REF001|80|80"_s};
        QTest::newRow("not on its weekday")
            << u"0102/300/0001"_s << QDate(2024, 3, 6) << all << QStringList{};
        QTest::newRow("weekday outside validity")
            << u"0102/300/0001"_s << QDate(2024, 4, 2) << all << QStringList{};
    }
    void planRows()
    {
        QFETCH(QString, leg);
        QFETCH(QDate, day);
        QFETCH(QStringList, flags);
        QFETCH(QStringList, rows);
        const QStringList parts = leg.split(u'/');
        const DataPacket p = plan(u"T1"_s, parts[0], parts[1], parts[2], day, flags);
        dropScratch(u"T1"_s);
        QCOMPARE(
            rowsOf(p, {u"CDCLASSEREL"_s, u"CDSERVICORELP"_s, u"QTATUAPROREL"_s, u"QTSESBYREL"_s}),
            rows);
        QCOMPARE(countRows(m_file, u"RELPLANOVOO"_s), 0);
    }

    void planRowCarriesEveryField()
    {
        const DataPacket p = plan(u"T2"_s, u"0101"_s, u"100"_s, u"0001"_s, QDate(2024, 3, 6),
                                  {u"0"_s, u"0"_s, u"0"_s, u"5"_s});
        dropScratch(u"T2"_s);
        const QStringList names{
            u"SGCIA"_s,       u"NMCIA"_s,         u"HRDECOLVOO"_s,   u"HRPOUSOVOO"_s,
            u"DTHRPLAREL"_s,  u"CDSERVICORELP"_s, u"DSSERVICO"_s,    u"CDCLASSEREL"_s,
            u"CDCICLOREL"_s,  u"QTSESBYREL"_s,    u"QTSERVFIXREL"_s, u"QTATUAPROREL"_s,
            u"QTSERFATREL"_s, u"QTTOTPAX"_s,      u"SGEQUIP"_s,      u"SGBASE"_s,
            u"IDCICLO"_s,     u"IDCLASSE"_s,      u"CDEQUIP"_s,      u"CDCIARELP"_s,
            u"NRVOOREL"_s,    u"CDTRECHOREL"_s};
        const QList<int> sizes{5, 50, 4, 4,  0, 10, 50, 4, 4, 0, 0,
                               0, 0,  0, 10, 5, 10, 1,  4, 5, 6, 5};
        QCOMPARE(p.fields.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(p.fields[i].name, names[i]);
            const FieldType expected = i == 4                ? FieldType::DateTime
                                       : (i >= 9 && i <= 13) ? FieldType::Float
                                                             : FieldType::String;
            QCOMPARE(p.fields[i].type, expected);
            QCOMPARE(p.fields[i].size, sizes[i]);
        }
        QCOMPARE(p.rows.size(), 1);
        const QVariantList expected{u"AAA"_s,
                                    u"Alfa Linhas"_s,
                                    u"0800"_s,
                                    u"0930"_s,
                                    QDateTime(QDate(2024, 3, 6), QTime(8, 0)),
                                    u"MAN001"_s,
                                    u"Montagem de bandejas"_s,
                                    u"0003"_s,
                                    u"0001"_s,
                                    151.0,
                                    1.0,
                                    16.1,
                                    0.1,
                                    161.0,
                                    u"A320"_s,
                                    u"GRU"_s,
                                    u"I"_s,
                                    u"3"_s,
                                    u"0001"_s,
                                    u"0101"_s,
                                    u"100"_s,
                                    u"0001"_s};
        for (int i = 0; i < expected.size(); ++i) {
            if (expected[i].typeId() == QMetaType::Double)
                QVERIFY2(qFuzzyCompare(p.rows[0][i].toDouble(), expected[i].toDouble()),
                         qPrintable(names[i]));
            else
                QCOMPARE(p.rows[0][i], expected[i]);
        }
    }

    void workKeysKeepTheirOwnRows()
    {
        const QStringList meals{u"1"_s, u"0"_s, u"0"_s, u"0"_s};
        plan(u"A"_s, u"0101"_s, u"100"_s, u"0001"_s, QDate(2024, 3, 6), meals);
        const DataPacket b = plan(u"B"_s, u"0102"_s, u"300"_s, u"0001"_s, QDate(2024, 3, 5), meals);
        QCOMPARE(rowsOf(b, {u"CDCIARELP"_s, u"CDSERVICORELP"_s}), QStringList{u"0102|REF001"_s});
        // Preparing the same leg and day twice does not double its rows.
        const DataPacket again =
            plan(u"A"_s, u"0101"_s, u"100"_s, u"0001"_s, QDate(2024, 3, 6), meals);
        QCOMPARE(again.rows.size(), 3);
        dropScratch(u"A"_s);
        QCOMPARE(countRows(m_file, u"RELPLANOVOO"_s), 1);
        dropScratch(u"B"_s);
        QCOMPARE(countRows(m_file, u"RELPLANOVOO"_s), 0);
    }

    void setaStpRefusesAnUnknownLeg()
    {
        QDateTime dtTrab = workDate;
        double date = DayCount::fromDate(QDate(2024, 3, 6));
        QString code = u"X"_s;
        const QVariantList reply =
            call(u"SetaSTP"_s, {u"0001"_s, byRef(dtTrab), u"0101"_s, u"999"_s, u"0001"_s,
                                byRef(date), byRef(code)})
                .toList();
        QCOMPARE(reply.value(0).toInt(), 1);
        QVERIFY(reply.value(1).toString().contains(u"999"_s));
    }

    void getCountClasse_data()
    {
        QTest::addColumn<QString>("trip");
        QTest::newRow("message text") << u"Trip."_s;
        QTest::newRow("other text") << u"Tripulação"_s;
    }
    void getCountClasse()
    {
        QFETCH(QString, trip);
        const DataPacket p = payload(call(u"GetCountClasse"_s, {trip}));
        QCOMPARE(p.fields, (QList<FieldDef>{{u"IDCLASSE"_s, FieldType::String, 1},
                                            {u"CDCLASSE"_s, FieldType::String, 4},
                                            {u"SGCLASSE"_s, FieldType::String, 32}}));
        QCOMPARE(rowsOf(p, {u"IDCLASSE"_s, u"CDCLASSE"_s, u"SGCLASSE"_s}),
                 (QStringList{u"4|0000|"_s + trip, u"1|0001|Primeira"_s, u"2|0002|Executiva"_s,
                              u"3|0003|Econômica"_s}));
    }

    void prxCodigoCountsPerKey()
    {
        QString a = u"RELPLANOVOORPSR_05/03/2024"_s, b = u"RELPLANOVOORPSR_06/03/2024"_s;
        QCOMPARE(call(u"PrxCodigo"_s, {byRef(a)}), QVariant(1));
        QCOMPARE(call(u"PrxCodigo"_s, {byRef(a)}), QVariant(2));
        QCOMPARE(call(u"PrxCodigo"_s, {byRef(b)}), QVariant(1));
        QCOMPARE(call(u"PrxCodigo"_s, {byRef(a)}), QVariant(3));
        QCOMPARE(a, u"RELPLANOVOORPSR_05/03/2024"_s);
    }

    // A lost DelReg (server or client killed between the calls) leaves the key's rows; the
    // next cycle of the key sees its own leg only, whether or not that leg flies on its day.
    void lostDelRegDoesNotLeak_data()
    {
        QTest::addColumn<QString>("leg");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("rows"); // company|flight|service
        QTest::newRow("next leg flies")
            << u"0102/300/0001"_s << QDate(2024, 3, 5) << QStringList{u"0102|300|REF001"_s};
        QTest::newRow("next leg does not fly")
            << u"0102/300/0001"_s << QDate(2024, 3, 6) << QStringList{};
        QTest::newRow("same leg, next day")
            << u"0101/100/0001"_s << QDate(2024, 3, 7)
            << QStringList{u"0101|100|REF001"_s, u"0101|100|REF002"_s, u"0101|100|REF001"_s};
    }
    void lostDelRegDoesNotLeak()
    {
        QFETCH(QString, leg);
        QFETCH(QDate, day);
        QFETCH(QStringList, rows);
        const QStringList meals{u"1"_s, u"0"_s, u"0"_s, u"0"_s};
        plan(u"L"_s, u"0101"_s, u"100"_s, u"0001"_s, QDate(2024, 3, 6), meals); // no DelReg
        const QStringList parts = leg.split(u'/');
        const DataPacket next = plan(u"L"_s, parts[0], parts[1], parts[2], day, meals);
        dropScratch(u"L"_s);
        QCOMPARE(rowsOf(next, {u"CDCIARELP"_s, u"NRVOOREL"_s, u"CDSERVICORELP"_s}), rows);
        QCOMPARE(countRows(m_file, u"RELPLANOVOO"_s), 0);
    }

    void wrongCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown method")
            << u"GetNada"_s << QVariantList{} << int(JsonRpc::MethodNotFound);
        QTest::newRow("too few") << u"GetCompanhia"_s << QVariantList{u"N"_s, u"N"_s}
                                 << int(JsonRpc::InvalidParams);
        QTest::newRow("too many") << u"GetCountClasse"_s << QVariantList{u"a"_s, u"b"_s}
                                  << int(JsonRpc::InvalidParams);
        QTest::newRow("number for text") << u"GetCompanhia"_s << QVariantList{1, u"N"_s, u"0001"_s}
                                         << int(JsonRpc::InvalidParams);
        QTest::newRow("text for date") << u"DelReg"_s << QVariantList{u"hoje"_s, u"1"_s, u"0001"_s}
                                       << int(JsonRpc::InvalidParams);
        QTest::newRow("null for date") << u"DelReg"_s << QVariantList{QVariant(), u"1"_s, u"0001"_s}
                                       << int(JsonRpc::InvalidParams);
        QTest::newRow("empty key")
            << u"PrxCodigo"_s << QVariantList{u""_s} << int(JsonRpc::InvalidParams);
    }
    void wrongCalls()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, params);
        QFETCH(int, code);
        QList<CallArg> args;
        for (const QVariant& p : params)
            args.append(CallArg(p));
        try {
            call(method, args);
            QFAIL("the call was accepted");
        } catch (const RemoteError& e) {
            QCOMPARE(e.code(), code);
        }
    }
};

QTEST_GUILESS_MAIN(TestMethods)
#include "tst_methods.moc"
