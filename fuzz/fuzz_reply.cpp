// A reply body as the client reads it: the fast reader straight into variants and packets,
// the document reader behind it, the by-reference values and the batch form.
#include "base/HostError.h"
#include "wire/JsonRpc.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        QVariantList params{QVariant(u"chave"_s), QVariant(3)};
        (void)JsonRpc::parseReply(body, 1, params, QList<int>{1, 2});
    } catch (const HostError&) { // RemoteError, ConnectionError and DBEngineError too
    }
    try {
        (void)JsonRpc::parseBatchReply(body, QList<qint64>{1, 2, 3});
    } catch (const HostError&) {
    }
    return 0;
}
