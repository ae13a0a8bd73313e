#include "LegDayCycles.h"

#include "base/DataPacket.h"
#include "base/DayCount.h"
#include "base/HostError.h"
#include "rpc/TNetConnection.h"

#include <QDateTime>
#include <QMutex>

#include <exception>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString branch = u"0001"_s;
const QString flags[] = {u"1"_s, u"3"_s, u"2"_s, u"5"_s};

DataPacket packetOf(const QVariant& reply)
{
    const QVariantList items = reply.toList();
    if (items.value(0).toInt() != 0)
        throw HostError(u"recusado: "_s + items.value(1).toString());
    return items.value(2).value<DataPacket>();
}

void open(TNetConnection& net, int port)
{
    net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
    net.Host = u"127.0.0.1"_s;
    net.Port = port;
    net.Open();
}

// One cycle of one leg under the work key; the rows read back.
DataPacket cycle(TNetConnection& net, QDateTime& workDate, QString& code,
                 const LegDayCycles::Leg& leg)
{
    double day = DayCount::fromDate(workDate.date());
    packetOf(net.AppServer().call(u"SetaSTP"_s, {branch, byRef(workDate), leg.cia, leg.voo,
                                                 leg.trecho, byRef(day), byRef(code)}));
    const DataPacket rows =
        packetOf(net.AppServer().call(u"GetRelPlanoVoo"_s, {byRef(workDate), byRef(code), flags[0],
                                                            flags[1], flags[2], flags[3], branch}));
    packetOf(net.AppServer().call(u"DelReg"_s, {byRef(workDate), byRef(code), branch}));
    return rows;
}

} // namespace

QList<LegDayCycles::Leg> LegDayCycles::dailyLegs(int port)
{
    TNetConnection net;
    open(net, port);
    QString cias;
    for (const QVariantList& row :
         packetOf(net.AppServer().call(u"GetCompanhia"_s, {u""_s, u""_s, branch})).rows)
        cias += u'_' + row[2].toString();
    const DataPacket p =
        packetOf(net.AppServer().call(u"GetVooTrecho"_s, {cias, u"%"_s, u"1111111"_s, branch}));
    QList<Leg> legs;
    QDateTime workDate = QDate::currentDate().startOfDay();
    QString code = u"referencia"_s;
    for (const QVariantList& row : p.rows) {
        Leg leg{row[0].toString(), row[2].toString(), row[3].toString()};
        leg.rows = int(cycle(net, workDate, code, leg).rows.size());
        legs.append(leg);
    }
    return legs;
}

LegDayCycles::Outcome LegDayCycles::run(int port, const QList<Leg>& legs, int clients, int cycles,
                                        std::atomic<int>* done)
{
    Outcome outcome;
    if (legs.isEmpty()) {
        outcome.problems << u"no daily leg of branch 0001"_s;
        return outcome;
    }
    QMutex mutex;
    const auto problem = [&](int client, const QString& what) {
        QMutexLocker lock(&mutex);
        outcome.problems << u"client %1: %2"_s.arg(client).arg(what);
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                TNetConnection net;
                open(net, port);
                const QDate today = QDate::currentDate();
                QString key = u"RELPLANOVOORPSR_"_s + today.toString(u"dd/MM/yyyy"_s);
                QString code =
                    QString::number(net.AppServer().call(u"PrxCodigo"_s, {byRef(key)}).toInt());
                QDateTime workDate = today.startOfDay();
                for (int i = 0; i < cycles; ++i) {
                    const Leg& leg = legs[(c + i) % legs.size()];
                    const DataPacket p = cycle(net, workDate, code, leg);
                    QString wrong;
                    if (p.rows.size() != leg.rows)
                        wrong = u"cycle %1: %2 rows instead of %3"_s.arg(i)
                                    .arg(p.rows.size())
                                    .arg(leg.rows);
                    const int cia = p.fieldIndex(u"CDCIARELP"_s), voo = p.fieldIndex(u"NRVOOREL"_s),
                              trecho = p.fieldIndex(u"CDTRECHOREL"_s);
                    for (const QVariantList& row : p.rows)
                        if (row[cia].toString() != leg.cia || row[voo].toString() != leg.voo ||
                            row[trecho].toString() != leg.trecho)
                            wrong = u"cycle %1: a row of another leg (code %2)"_s.arg(i).arg(code);
                    if (!wrong.isEmpty()) {
                        problem(c, wrong);
                        continue;
                    }
                    if (done)
                        ++*done;
                    QMutexLocker lock(&mutex);
                    ++outcome.cycles;
                }
            } catch (const std::exception& e) {
                problem(c, QString::fromUtf8(e.what()));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    return outcome;
}
