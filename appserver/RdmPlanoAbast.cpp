#include "appserver/RdmPlanoAbast.h"

#include "appserver/PlanCatalog.h"
#include "appserver/PlanScratch.h"
#include "appserver/ServerStats.h"
#include "host/DayCount.h"
#include "rpc/JsonRpc.h"
#include "rpc/RpcError.h"

#include <chrono>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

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

    QString text(int at) const
    {
        const QVariant& v = m_params[at - 1];
        if (v.typeId() != QMetaType::QString)
            wrong(at, u"texto"_s);
        return v.toString();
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

} // namespace

QString RdmPlanoAbast::serverName()
{
    return u"Kiv33000.rdmPlanoAbast"_s;
}

QVariant RdmPlanoAbast::call(const QString& method, QVariantList& params)
{
    const auto start = std::chrono::steady_clock::now();
    struct Record
    {
        std::chrono::steady_clock::time_point start;
        ~Record()
        {
            ServerStats::record(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
        }
    } record{start};
    return dispatch(method, params);
}

QVariant RdmPlanoAbast::dispatch(const QString& method, const QVariantList& params)
{
    if (method == u"GetCompanhia") {
        const Args a(method, params, 3);
        return PlanCatalog(m_db).GetCompanhia(a.text(1), a.text(2), a.text(3));
    }
    if (method == u"GetVooTrecho") {
        const Args a(method, params, 4);
        return PlanCatalog(m_db).GetVooTrecho(a.text(1), a.text(2), a.text(3), a.text(4));
    }
    if (method == u"SetaSTP") {
        const Args a(method, params, 7);
        const WorkKey key{a.text(1), a.dateTime(2), a.text(7)};
        return PlanScratch(m_db).SetaSTP(key, a.text(3), a.text(4), a.text(5),
                                         a.dateTime(6).date());
    }
    if (method == u"GetRelPlanoVoo") {
        const Args a(method, params, 7);
        const WorkKey key{a.text(7), a.dateTime(1), a.text(2)};
        QStringList types;
        for (int at = 3; at <= 6; ++at) {
            const QString flag = a.text(at);
            if (!flag.isEmpty() && flag != u"0" && !types.contains(flag))
                types.append(flag);
        }
        return PlanScratch(m_db).GetRelPlanoVoo(key, types);
    }
    if (method == u"GetCountClasse") {
        const Args a(method, params, 1);
        return PlanCatalog(m_db).GetCountClasse(a.text(1));
    }
    if (method == u"DelReg") {
        const Args a(method, params, 3);
        return PlanScratch(m_db).DelReg(WorkKey{a.text(3), a.dateTime(1), a.text(2)});
    }
    if (method == u"PrxCodigo") {
        const Args a(method, params, 1);
        const QString key = a.text(1);
        if (key.isEmpty() || key.size() > PlanScratch::maxKeyLength)
            throw RemoteError(JsonRpc::InvalidParams,
                              u"PrxCodigo: a chave deve ter de 1 a %1 caracteres."_s.arg(
                                  PlanScratch::maxKeyLength));
        return PlanScratch(m_db).PrxCodigo(key);
    }
    throw RemoteError(JsonRpc::MethodNotFound, u"Método desconhecido em %1."_s.arg(serverName()));
}
