#pragma once

#include "wire/SeriesReply.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <optional>

// The success replies of JSON-RPC read straight into variants (WireReader). Each gives
// nothing for any other body (a failure reply, an odd or malformed one), which the caller
// then reads through JsonRpc's document path for its exact outcome.
namespace ReplyReader {

// The value of the success reply to request `id`; the by-reference values it returns are
// written into `params` only when the whole reply has been read.
std::optional<QVariant> success(const QByteArray& body, qint64 id, QVariantList& params,
                                const QList<int>& byRef);

// The values of a batch reply that answers each of `ids` with a success, in their order.
std::optional<QList<SeriesReply>> batchSuccess(const QByteArray& body, const QList<qint64>& ids);

} // namespace ReplyReader
