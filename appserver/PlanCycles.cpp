#include "appserver/PlanCycles.h"

#include "appserver/RdmPlanoAbast.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerMetrics.h"
#include "base/DataPacket.h"
#include "wire/RpcError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The by-reference positions of each call, as the plan sends them one by one.
const QList<int> setaByRef{2, 6, 7};
const QList<int> relByRef{1, 2};
const QList<int> delByRef{1, 2};

[[noreturn]] void badShape(const QString& why)
{
    throw JsonRpc::Fault{JsonRpc::InvalidParams, u"CiclosPlano: "_s + why, std::nullopt};
}

// What the client's result check rejects: anything but [0, message, ...].
bool refused(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return true;
    const QVariantList items = value.toList();
    if (items.size() < 2)
        return true;
    bool numeric = false;
    return items.at(0).toInt(&numeric) != 0 || !numeric;
}

QVariantList listOf(const QVariant& v, qsizetype size, const QString& what)
{
    if (v.typeId() != QMetaType::QVariantList || v.toList().size() != size)
        badShape(u"%1 deve ser uma lista de %2 argumentos."_s.arg(what).arg(size));
    return v.toList();
}

} // namespace

QString PlanCycles::methodName()
{
    return u"CiclosPlano"_s;
}

bool PlanCycles::mayBeRun(const QByteArray& body)
{
    return body.contains("\"CiclosPlano\"");
}

PlanCycles::PlanCycles(QString databaseFile, const JsonRpc::Request& request, CallLog log)
    : m_file(std::move(databaseFile)), m_id(request.id), m_log(std::move(log))
{
    if (request.params.size() != 1 || request.params.at(0).typeId() != QMetaType::QVariantList)
        badShape(u"espera um argumento, a lista dos trechos-dia."_s);
    for (const QVariant& item : request.params.at(0).toList()) {
        const QVariantList calls = listOf(item, 4, u"cada trecho-dia"_s);
        m_cycles.append(
            {listOf(calls[0], 7, u"SetaSTP"_s), listOf(calls[1], 7, u"GetRelPlanoVoo"_s),
             listOf(calls[2], 1, u"GetCountClasse"_s), listOf(calls[3], 3, u"DelReg"_s)});
    }
    m_startMs = QDateTime::currentMSecsSinceEpoch();
}

PlanCycles::~PlanCycles()
{
    if (m_commitModeSet)
        setCommitMode(false);
}

void PlanCycles::setCommitMode(bool scratch)
{
    // The scratch rows of a leg-day never outlive it: their commits need not wait for the
    // disk. Set on this worker's own session and taken back when the run ends, so that no
    // other call served by the session commits so.
    //
    // The run's statements are also planned without sequential scans. Their plans are made
    // once, early in the run, when the scratch table is nearly empty, and a scan of the whole
    // table is then the cheapest; but every leg-day leaves its deleted rows in the table until
    // a vacuum, so that scan read every row the run had written so far, for each of the three
    // statements of each leg-day (at 5,000 legs about 2,000 pages a statement by the run's
    // end, against a few dozen through the work key's index). The plans' rows are the same.
    try {
        QSqlDatabase db = ServerDatabase::connection(m_file);
        m_postgres = ServerDatabase::isPostgres(db);
        if (m_postgres) {
            QSqlQuery q(db);
            q.exec(scratch ? u"SET synchronous_commit TO off"_s : u"RESET synchronous_commit"_s);
            q.exec(scratch ? u"SET enable_seqscan TO off"_s : u"RESET enable_seqscan"_s);
            q.exec(scratch ? u"SET enable_bitmapscan TO off"_s : u"RESET enable_bitmapscan"_s);
            q.exec(scratch ? u"SET plan_cache_mode TO force_generic_plan"_s
                           : u"RESET plan_cache_mode"_s);
            if (scratch) // plans the session made before, for calls on their own, are made again
                q.exec(u"DISCARD PLANS"_s);
        }
        ServerDatabase::release(db);
        m_commitModeSet = scratch && m_postgres;
    } catch (const HostError&) {
        // The database cannot be reached: the run's first call says so.
        m_commitModeSet = false;
    }
}

QByteArray PlanCycles::reply(const QString& method, QVariantList params, const QList<int>& byRef,
                             bool* failed, int* rows)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 id = m_nextId++;
    int code = 0;
    QString message;
    QByteArray out;
    try {
        const ServerMetrics::DatabaseInUse inUse;
        // A session lost mid-run fails the call: the rows its SetaSTP wrote may be gone with it.
        const QVariant value =
            RdmPlanoAbast(ServerDatabase::connection(m_file), false).call(method, params);
        if (refused(value))
            *failed = true;
        else if (rows)
            *rows = int(value.toList().value(2).value<DataPacket>().rows.size());
        out = JsonRpc::encodeResult(RequestId(id), value, params, byRef);
    } catch (const RemoteError& e) {
        code = e.code();
        message = e.message();
        out = JsonRpc::encodeError(RequestId(id), code, message);
    } catch (const DBEngineError& e) {
        code = JsonRpc::ServerFailure;
        message = e.message();
        out = JsonRpc::encodeError(RequestId(id), code, message, &e.entries());
    } catch (const HostError& e) {
        code = JsonRpc::ServerFailure;
        message = e.message();
        out = JsonRpc::encodeError(RequestId(id), code, message);
    } catch (...) {
        code = JsonRpc::ServerFailure;
        message = u"Falha interna do servidor de aplicação."_s;
        out = JsonRpc::encodeError(RequestId(id), code, message);
    }
    if (code != 0)
        *failed = true;
    // Logged and counted as the same call made on its own would be.
    m_log.counted(method, clock, code, message);
    return out;
}

QByteArray PlanCycles::legDay(const Cycle& cycle, bool* failed)
{
    // The calls of GravaRel, and its clean-up however the cycle ends.
    QByteArray line = "[";
    const auto add = [&line](const QByteArray& r) {
        if (line.size() > 1)
            line.append(',');
        line.append(r);
    };
    bool stop = false;
    add(reply(u"SetaSTP"_s, cycle.seta, setaByRef, &stop));
    if (!stop) {
        int rows = 0;
        add(reply(u"GetRelPlanoVoo"_s, cycle.rel, relByRef, &stop, &rows));
        // The class lists of the rows go out together on the per-call path (one batch, every
        // call served), and so they are made here: all of them, whatever one of them answers.
        if (!stop)
            for (int i = 0; i < rows; ++i)
                add(reply(u"GetCountClasse"_s, cycle.classes, {}, &stop));
    }
    add(reply(u"DelReg"_s, cycle.del, delByRef, &stop));
    line.append("]\n");
    *failed = stop;
    return line;
}

bool PlanCycles::next(QByteArray& line)
{
    if (m_done)
        return false;
    if (m_at == 0 && !m_commitModeSet && !m_cycles.isEmpty())
        setCommitMode(true);
    line.clear();
    if (m_at < m_cycles.size()) {
        bool failed = false;
        line = legDay(m_cycles.at(m_at++), &failed);
        m_stopped = failed;
        // The run's end leaves with its last leg-day: a client that stops reading there
        // (the plan has all it asked for, or the failure that ends it) takes it whole.
        if (!m_stopped && m_at < m_cycles.size())
            return true;
    }
    // The run's own reply: how many leg-days it ran (fewer than sent when a call stopped it).
    m_done = true;
    if (m_commitModeSet)
        setCommitMode(false);
    line += JsonRpc::encodeResult(m_id, qlonglong(m_at), {}, {}) + '\n';
    m_log.call(methodName(), QDateTime::currentMSecsSinceEpoch() - m_startMs, 0, QString());
    return true;
}

bool PlanCycles::interrupt(QByteArray& line)
{
    if (m_done)
        return false;
    m_done = true;
    if (m_commitModeSet)
        setCommitMode(false);
    const QString message = u"O servidor de aplicação foi encerrado durante os ciclos do plano."_s;
    line = JsonRpc::encodeError(m_id, JsonRpc::ServerFailure, message) + '\n';
    m_log.call(methodName(), QDateTime::currentMSecsSinceEpoch() - m_startMs,
               JsonRpc::ServerFailure, message);
    return true;
}

void PlanCycles::abandon()
{
    if (m_done)
        return;
    m_done = true;
    m_log.call(methodName(), QDateTime::currentMSecsSinceEpoch() - m_startMs,
               JsonRpc::ServerFailure, u"o cliente encerrou a conexão durante a execução."_s);
}
