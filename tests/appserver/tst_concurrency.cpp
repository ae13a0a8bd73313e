// Sixteen clients at once against kiv33000-server, each with its own work key: codes
// never repeat, each client reads back exactly its own rows, and no scratch row is left.
#include "FixtureDatabase.h"
#include "ServedFixture.h"

#include "appserver/DemoDatabase.h"
#include "host/DataPacket.h"
#include "host/DayCount.h"
#include "rpc/TNetConnection.h"

#include <QDateTime>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int clients = 16;
constexpr int codesPerClient = 5;
constexpr int cyclesPerClient = 6;

struct Leg
{
    QString cia, voo, trecho;
};

DataPacket packetOf(const QVariant& reply)
{
    const QVariantList items = reply.toList();
    if (items.value(0).toInt() != 0)
        throw HostError(u"recusado: "_s + items.value(1).toString());
    return items.value(2).value<DataPacket>();
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sixteenClientsAtOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"demo.sqlite"_s);
        const QDate today = QDate::currentDate();
        generateDemoDatabase(file, 60, today);
        ServerProcess server(file);
        QVERIFY(server.port() > 0);

        const auto connectTo = [&](TNetConnection& net) {
            ServedFixture::aim(net, server.port());
            net.Open();
        };
        const QDateTime dtTrab = today.startOfDay();
        const double day = DayCount::fromDate(today);
        const QString flags[] = {u"1"_s, u"3"_s, u"2"_s, u"5"_s};

        // The daily legs of branch 0001, and what one client alone reads for each.
        QList<Leg> legs;
        QList<int> expectedRows;
        {
            TNetConnection net;
            connectTo(net);
            QString cias;
            for (const QVariantList& row :
                 packetOf(net.AppServer().call(u"GetCompanhia"_s, {u""_s, u""_s, u"0001"_s})).rows)
                cias += u'_' + row[2].toString();
            const DataPacket p = packetOf(
                net.AppServer().call(u"GetVooTrecho"_s, {cias, u"%"_s, u"1111111"_s, u"0001"_s}));
            for (const QVariantList& row : p.rows)
                legs.append({row[0].toString(), row[2].toString(), row[3].toString()});
            QVERIFY(legs.size() >= 4);
            for (const Leg& leg : std::as_const(legs)) {
                QDateTime key = dtTrab;
                QString code = u"referencia"_s;
                double d = day;
                packetOf(
                    net.AppServer().call(u"SetaSTP"_s, {u"0001"_s, byRef(key), leg.cia, leg.voo,
                                                        leg.trecho, byRef(d), byRef(code)}));
                expectedRows.append(
                    int(packetOf(net.AppServer().call(u"GetRelPlanoVoo"_s,
                                                      {byRef(key), byRef(code), flags[0], flags[1],
                                                       flags[2], flags[3], u"0001"_s}))
                            .rows.size()));
                net.AppServer().call(u"DelReg"_s, {byRef(key), byRef(code), u"0001"_s});
            }
        }

        QMutex mutex;
        QList<int> codes;
        QStringList problems;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                try {
                    TNetConnection net;
                    connectTo(net);
                    QString key = u"RELPLANOVOORPSR_"_s + today.toString(u"dd/MM/yyyy"_s);
                    QList<int> mine;
                    for (int i = 0; i < codesPerClient; ++i)
                        mine.append(net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).toInt());
                    QDateTime workDate = dtTrab;
                    QString code = QString::number(mine.first());
                    for (int cycle = 0; cycle < cyclesPerClient; ++cycle) {
                        const int at = (c + cycle) % int(legs.size());
                        const Leg& leg = legs[at];
                        double d = day;
                        packetOf(net.AppServer().call(u"SetaSTP"_s,
                                                      {u"0001"_s, byRef(workDate), leg.cia, leg.voo,
                                                       leg.trecho, byRef(d), byRef(code)}));
                        const DataPacket p = packetOf(net.AppServer().call(
                            u"GetRelPlanoVoo"_s, {byRef(workDate), byRef(code), flags[0], flags[1],
                                                  flags[2], flags[3], u"0001"_s}));
                        QString wrong;
                        if (p.rows.size() != expectedRows[at])
                            wrong = u"%1 linhas em vez de %2"_s.arg(p.rows.size())
                                        .arg(expectedRows[at]);
                        for (const QVariantList& row : p.rows) {
                            if (row[p.fieldIndex(u"CDCIARELP"_s)] != leg.cia ||
                                row[p.fieldIndex(u"NRVOOREL"_s)] != leg.voo ||
                                row[p.fieldIndex(u"CDTRECHOREL"_s)] != leg.trecho)
                                wrong = u"linha de outro trecho"_s;
                        }
                        net.AppServer().call(u"DelReg"_s,
                                             {byRef(workDate), byRef(code), u"0001"_s});
                        if (!wrong.isEmpty()) {
                            QMutexLocker lock(&mutex);
                            problems.append(
                                u"cliente %1, ciclo %2: %3"_s.arg(c).arg(cycle).arg(wrong));
                        }
                    }
                    QMutexLocker lock(&mutex);
                    codes.append(mine);
                } catch (const std::exception& e) {
                    QMutexLocker lock(&mutex);
                    problems.append(u"cliente %1: %2"_s.arg(c).arg(QString::fromUtf8(e.what())));
                }
            });
        }
        for (std::thread& t : threads)
            t.join();

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        std::sort(codes.begin(), codes.end());
        QList<int> all;
        for (int i = 1; i <= clients * codesPerClient; ++i)
            all.append(i);
        QCOMPARE(codes, all); // distinct, none skipped
        QCOMPARE(countRows(file, u"RELPLANOVOO"_s), 0);
        QCOMPARE(server.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
