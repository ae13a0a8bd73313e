#include "appserver/RdmPlanoAbast.h"

#include "appserver/CallDiagnostics.h"
#include "appserver/DatabaseFileCheck.h"
#include "appserver/PlanCatalog.h"
#include "appserver/PlanScratch.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerStats.h"
#include "base/DayCount.h"
#include "wire/JsonRpc.h"
#include "wire/RpcError.h"

#include <chrono>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The column an argument goes into, and its length (appserver/sql/001_esquema.sql).
struct Limit
{
    const char* column;
    int characters;
};
constexpr Limit branchCode{"CDFILIAL", 4};
constexpr Limit companyCode{"CDCIA", 4};
constexpr Limit flightNumber{"NRVOO", 5};
constexpr Limit legCode{"CDTRECHO", 4};
constexpr Limit workCode{"CDTRAB", 20};

// Typed access to the positional arguments of one call.
class Args
{
public:
    Args(const QString& method, const QVariantList& params, int expected)
        : m_method(method), m_params(params)
    {
        if (params.size() != expected)
            throw RemoteError(
                JsonRpc::InvalidParams,
                u"%1 espera %2 argumentos; recebeu %3."_s.arg(method).arg(expected).arg(
                    params.size()));
    }

    // A text argument. NUL is refused: no column holds it (PostgreSQL refuses it, SQLite
    // would store a text that its readers cut short), nor half of a UTF-16 pair, which has
    // no UTF-8 form to store.
    QString text(int at) const
    {
        const QVariant& v = m_params[at - 1];
        if (v.typeId() != QMetaType::QString)
            wrong(at, u"texto"_s);
        QString value = v.toString();
        if (value.contains(QChar(0)))
            throw RemoteError(
                JsonRpc::InvalidParams,
                u"%1: o argumento %2 contém o caractere nulo (U+0000)."_s.arg(m_method).arg(at));
        if (characters(value) < 0)
            throw RemoteError(JsonRpc::InvalidParams,
                              u"%1: o argumento %2 contém metade de um par UTF-16 (um surrogate "
                              u"sem o outro)."_s.arg(m_method)
                                  .arg(at));
        return value;
    }

    // Characters as the columns count them: code points, so that an emoji outside the Basic
    // Multilingual Plane (two UTF-16 units) counts one. -1 for a lone surrogate.
    static qsizetype characters(const QString& value)
    {
        qsizetype n = 0;
        for (qsizetype i = 0; i < value.size(); ++i, ++n) {
            const QChar c = value[i];
            if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return -1;
        }
        return n;
    }

    // A text that goes into (or is compared with) a column of `limit` characters: refused
    // before any statement runs, so that both engines answer alike (PostgreSQL would refuse
    // the write, SQLite would store the long text).
    QString text(int at, const Limit& limit) const
    {
        const QString value = text(at);
        check(value, limit);
        return value;
    }

    void check(const QString& value, const Limit& limit) const
    {
        const qsizetype length = characters(value);
        if (length > limit.characters)
            throw RemoteError(JsonRpc::InvalidParams,
                              u"%1: %2 com %3 caracteres; o limite é %4."_s.arg(m_method)
                                  .arg(QLatin1StringView(limit.column))
                                  .arg(length)
                                  .arg(limit.characters));
    }

    // A date-time: a date value or a day count.
    QDateTime dateTime(int at) const
    {
        const QVariant& v = m_params[at - 1];
        switch (v.typeId()) {
        case QMetaType::QDateTime:
            if (v.toDateTime().isValid())
                return normalized(DayCount::fromDateTime(v.toDateTime()));
            break;
        case QMetaType::QDate:
            if (v.toDate().isValid())
                return normalized(DayCount::fromDate(v.toDate()));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            if (std::isfinite(v.toDouble()) && std::fabs(v.toDouble()) < 3.0e6)
                return normalized(v.toDouble());
            break;
        default:
            break;
        }
        wrong(at, u"data"_s);
    }

private:
    // Both transports must give the same key for the same value: the wire carries day
    // counts, so the embedded path goes through the same conversion.
    static QDateTime normalized(double days) { return DayCount::toDateTime(days); }

    [[noreturn]] void wrong(int at, const QString& kind) const
    {
        throw RemoteError(JsonRpc::InvalidParams,
                          u"%1: o argumento %2 deve ser %3."_s.arg(m_method).arg(at).arg(kind));
    }

    const QString& m_method;
    const QVariantList& m_params;
};

// One server method: its name, how many arguments it takes, whether it writes to the
// database (a SQLite file is checked before the call: read-only or replaced files refuse
// it) and the code that reads its arguments and runs it.
struct Method
{
    const char16_t* name;
    int arity;
    bool writes;
    QVariant (*handler)(QSqlDatabase& db, const Args& a);
};

// The methods of the remote data module; adding one is a row here.
const Method methods[] = {
    {u"GetCompanhia", 3, false,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         return PlanCatalog(db).GetCompanhia(a.text(1), a.text(2), a.text(3, branchCode));
     }},
    {u"GetVooTrecho", 4, false,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         const QString cias = a.text(1);
         for (const QString& code : PlanCatalog::companyCodes(cias))
             a.check(code, companyCode);
         return PlanCatalog(db).GetVooTrecho(cias, a.text(2), a.text(3), a.text(4, branchCode));
     }},
    {u"SetaSTP", 7, true,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         const WorkKey key{a.text(1, branchCode), a.dateTime(2), a.text(7, workCode)};
         return PlanScratch(db).SetaSTP(key, a.text(3, companyCode), a.text(4, flightNumber),
                                        a.text(5, legCode), a.dateTime(6).date());
     }},
    {u"GetRelPlanoVoo", 7, false,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         const WorkKey key{a.text(7, branchCode), a.dateTime(1), a.text(2, workCode)};
         QStringList types;
         for (int at = 3; at <= 6; ++at) {
             const QString flag = a.text(at);
             if (!flag.isEmpty() && flag != u"0" && !types.contains(flag))
                 types.append(flag);
         }
         return PlanScratch(db).GetRelPlanoVoo(key, types);
     }},
    {u"GetCountClasse", 1, false,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         return PlanCatalog(db).GetCountClasse(a.text(1));
     }},
    {u"DelReg", 3, true,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         return PlanScratch(db).DelReg(
             WorkKey{a.text(3, branchCode), a.dateTime(1), a.text(2, workCode)});
     }},
    {u"PrxCodigo", 1, true,
     [](QSqlDatabase& db, const Args& a) -> QVariant {
         const QString key = a.text(1);
         if (key.isEmpty() || Args::characters(key) > PlanScratch::maxKeyLength)
             throw RemoteError(JsonRpc::InvalidParams,
                               u"PrxCodigo: a chave deve ter de 1 a %1 caracteres."_s.arg(
                                   PlanScratch::maxKeyLength));
         return PlanScratch(db).PrxCodigo(key);
     }},
};

const Method* findMethod(const QString& name)
{
    for (const Method& m : methods)
        if (name == QStringView(m.name))
            return &m;
    return nullptr;
}

// Runs `m` (unknown method when null) with its arguments checked for their number.
QVariant dispatch(const Method* m, QSqlDatabase& db, const QString& method,
                  const QVariantList& params)
{
    if (!m)
        throw RemoteError(JsonRpc::MethodNotFound,
                          u"Método desconhecido em %1."_s.arg(RdmPlanoAbast::serverName()));
    return m->handler(db, Args(method, params, m->arity));
}

} // namespace

QString RdmPlanoAbast::serverName()
{
    return u"Kiv33000.rdmPlanoAbast"_s;
}

QVariant RdmPlanoAbast::call(const QString& method, QVariantList& params)
{
    const auto start = std::chrono::steady_clock::now();
    // The call's time, and its connection idle again (free to lend) however the call ends.
    struct Record
    {
        std::chrono::steady_clock::time_point start;
        const QSqlDatabase& db;
        ~Record()
        {
            ServerStats::record(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
            ServerDatabase::release(db);
        }
    } record{start, m_db};
    takeRawFailure(); // what an earlier call left, logged or recovered from, is not this one's
    CallDiagnostics::beforeCall(method, params);
    const Method* const entry = findMethod(method);
    if (entry && entry->writes && m_db.driverName() == u"QSQLITE")
        DatabaseFileCheck::beforeWriting(m_db);
    try {
        return dispatch(entry, m_db, method, params);
    } catch (const DBEngineError& e) {
        // The engine went away (a restart, a dropped network): the dead connection and its
        // statements go, and the call runs once more on a new one. Every method is safe to run
        // again (the plan's balancer resends them too). Only when the engine cannot be reached
        // does the caller hear of it, and the next call tries again.
        if (!ServerDatabase::dropIfLost(m_db))
            throw;
        if (!m_retryLost)
            throw DBEngineError(u"Conexão com o banco de dados perdida: "_s + e.message(),
                                e.entries());
        if (!ServerDatabase::reopen(m_db))
            throw DBEngineError(u"Conexão com o banco de dados perdida: "_s + e.message(),
                                e.entries());
    }
    try {
        return dispatch(entry, m_db, method, params);
    } catch (const DBEngineError& e) {
        if (ServerDatabase::dropIfLost(m_db))
            throw DBEngineError(u"Conexão com o banco de dados perdida: "_s + e.message(),
                                e.entries());
        throw;
    }
}
