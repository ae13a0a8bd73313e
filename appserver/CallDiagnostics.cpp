#include "appserver/CallDiagnostics.h"

#include "wire/JsonRpc.h"
#include "wire/RpcError.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Armed
{
    QString method;
    int at = 0;
    std::atomic<int> seen = 0;
};

// Set once at start, before any worker runs; read by the workers afterwards.
Armed s_failure;
std::mutex s_recordMutex;
std::unique_ptr<QFile> s_record;

} // namespace

bool CallDiagnostics::armFailure(const QString& methodAndCall)
{
    const qsizetype colon = methodAndCall.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    const int at = methodAndCall.mid(colon + 1).toInt(&ok);
    if (!ok || at < 1)
        return false;
    s_failure.method = methodAndCall.left(colon);
    s_failure.at = at;
    return true;
}

bool CallDiagnostics::recordTo(const QString& file)
{
    auto f = std::make_unique<QFile>(file);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The arguments carry the planners' work keys and legs: for the operator's eyes only.
    f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::lock_guard lock(s_recordMutex);
    s_record = std::move(f);
    return true;
}

void CallDiagnostics::beforeCall(const QString& method, const QVariantList& params)
{
    {
        const std::lock_guard lock(s_recordMutex);
        if (s_record) {
            // The request's own spelling without its id: equal calls give equal lines.
            s_record->write(JsonRpc::encodeRequest(0, method, params, {}) + '\n');
            s_record->flush();
        }
    }
    if (s_failure.at > 0 && method == s_failure.method &&
        s_failure.seen.fetch_add(1) + 1 == s_failure.at)
        throw RemoteError(JsonRpc::ServerFailure,
                          u"Falha provocada na chamada %1 de %2 (--falhar-chamada)."_s.arg(
                              QString::number(s_failure.at), method));
}
