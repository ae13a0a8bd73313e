#include "appserver/ServerMetrics.h"

#include "appserver/ConnectionBudget.h"
#include "appserver/PrometheusText.h"

#include <QLocale>

#include <algorithm>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

ServerMetrics& ServerMetrics::instance()
{
    static ServerMetrics metrics;
    return metrics;
}

const char* ServerMetrics::refusalLabel(Refusal why)
{
    switch (why) {
    case Refusal::Unauthorized:
        return "401";
    case Refusal::HeadTooLarge:
        return "431";
    case Refusal::AddressCap:
        return "endereco";
    case Refusal::Stalled:
        return "parado";
    case Refusal::Untrusted:
        return "anonima";
    case Refusal::Malformed:
        return "400";
    case Refusal::MethodNotAllowed:
        return "405";
    }
    return "?";
}

ServerMetrics::Method& ServerMetrics::method(const QString& name)
{
    {
        const std::shared_lock lock(m_methodsMutex);
        if (const auto it = m_methods.find(name); it != m_methods.end())
            return *it->second;
    }
    const std::unique_lock lock(m_methodsMutex);
    auto& slot = m_methods[name];
    if (!slot)
        slot = std::make_unique<Method>();
    return *slot;
}

void ServerMetrics::call(const QString& name, qint64 nanos, bool ok, bool methodFound)
{
    static const QString none = u"-"_s;
    static const QString unknown = u"desconhecido"_s;
    Method& m = method(name.isEmpty() ? none : methodFound ? name : unknown);
    (ok ? m.ok : m.failed).fetch_add(1, std::memory_order_relaxed);
    const double seconds = double(nanos) / 1e9;
    for (size_t i = 0; i < latencyBuckets.size(); ++i) {
        if (seconds <= latencyBuckets[i]) {
            m.buckets[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    m.nanos.fetch_add(quint64(std::max<qint64>(0, nanos)), std::memory_order_relaxed);
}

void ServerMetrics::refused(Refusal why)
{
    m_refused[size_t(why)].fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::scratchRowsSwept(qint64 rows)
{
    if (rows > 0)
        m_swept.fetch_add(quint64(rows), std::memory_order_relaxed);
}

QByteArray ServerMetrics::text() const
{
    PrometheusText out;
    const auto load = [](const std::atomic<quint64>& a) {
        return a.load(std::memory_order_relaxed);
    };
    {
        const std::shared_lock lock(m_methodsMutex);
        out.family("kiv_calls_total", "counter",
                   u"Chamadas atendidas, por método e resultado (ok ou erro)."_s);
        for (const auto& [name, m] : m_methods) {
            out.sample("kiv_calls_total", {{"method", name}, {"outcome", u"ok"_s}}, load(m->ok));
            out.sample("kiv_calls_total", {{"method", name}, {"outcome", u"erro"_s}},
                       load(m->failed));
        }
        out.family("kiv_call_duration_seconds", "histogram",
                   u"Duração das chamadas no servidor, por método."_s);
        for (const auto& [name, m] : m_methods) {
            quint64 cumulative = 0;
            for (size_t i = 0; i < latencyBuckets.size(); ++i) {
                cumulative += load(m->buckets[i]);
                out.sample("kiv_call_duration_seconds_bucket",
                           {{"method", name},
                            {"le", QString::number(latencyBuckets[i], 'g',
                                                   QLocale::FloatingPointShortest)}},
                           cumulative);
            }
            const quint64 count = load(m->ok) + load(m->failed);
            out.sample("kiv_call_duration_seconds_bucket", {{"method", name}, {"le", u"+Inf"_s}},
                       count);
            out.sample("kiv_call_duration_seconds_sum", {{"method", name}},
                       double(load(m->nanos)) / 1e9);
            out.sample("kiv_call_duration_seconds_count", {{"method", name}}, count);
        }
    }
    out.family("kiv_connections_open", "gauge", u"Conexões de clientes abertas."_s);
    out.sample("kiv_connections_open", {}, double(m_open.load(std::memory_order_relaxed)));
    out.family("kiv_connections_refused_total", "counter",
               u"Conexões e pedidos recusados antes de qualquer chamada, por motivo."_s);
    for (int i = 0; i < refusalKinds; ++i)
        out.sample("kiv_connections_refused_total",
                   {{"reason", QString::fromLatin1(refusalLabel(Refusal(i)))}},
                   load(m_refused[size_t(i)]));
    out.family("kiv_database_connections_in_use", "gauge",
               u"Conexões com o banco em uso por uma chamada agora."_s);
    out.sample("kiv_database_connections_in_use", {},
               double(m_databaseInUse.load(std::memory_order_relaxed)));
    out.family("kiv_database_connections_waiting", "gauge",
               u"Chamadas à espera de uma conexão com o banco (PostgreSQL, no limite que o banco "
               u"permite)."_s);
    out.sample("kiv_database_connections_waiting", {},
               double(ConnectionBudget::instance().waiting()));
    out.family("kiv_scratch_rows_swept_total", "counter",
               u"Linhas de trabalho antigas removidas pela limpeza periódica."_s);
    out.sample("kiv_scratch_rows_swept_total", {}, load(m_swept));
    out.family("kiv_build_info", "gauge", u"Versão do kiv33000-server."_s);
    out.sample("kiv_build_info", {{"version", m_version}}, quint64(1));
    return out.text();
}
