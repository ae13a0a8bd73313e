/*
 * Reads the body of a JSON-RPC reply in one forward pass of a WireReader. The helpers follow the
 * nesting of the reply: readSuccess takes the reply object, readResult its result and readByRef
 * the by-reference values, all gathered in a Success. Whatever they do not accept makes them
 * return false, and the public functions turn that into an empty optional. The caller's arguments
 * are touched only after the whole body has passed.
 */
#include "wire/ReplyReader.h"

#include "wire/WireReader.h"

#include <QHash>

namespace ReplyReader {

namespace {

// What a success reply carries.
struct Success
{
    qint64 id = 0;
    QVariant value;
    QList<std::optional<QVariant>> byRef; // one per requested position, when returned
};

// The "byref" object of a result: the values of the requested positions; the others are
// passed over, as the document path never reads them.
bool readByRef(WireReader& in, int depth, const QList<int>& byRef, Success& out)
{
    bool empty = false;
    if (!in.openObject(depth, empty))
        return false;
    for (bool more = !empty; more;) {
        QByteArrayView name;
        if (!in.key(name))
            return false;
        qsizetype slot = -1;
        // Positions are compared as decimal text: with byRef {2, 5} the member "5" gives slot 1,
        // while "05" matches nothing and is skipped.
        for (qsizetype i = 0; i < byRef.size() && slot < 0; ++i) {
            if (name == QByteArray::number(byRef[i]))
                slot = i;
        }
        if (slot < 0) {
            if (!in.skip(depth + 1))
                return false;
        } else {
            QVariant v;
            // A position returned twice is refused. The slot is an optional, so a returned null
            // still counts as a value.
            if (out.byRef[slot] || !in.value(v, depth + 1))
                return false;
            out.byRef[slot] = std::move(v);
        }
        if (!in.nextMember(more))
            return false;
    }
    return true;
}

bool readResult(WireReader& in, int depth, const QList<int>& byRef, Success& out)
{
    bool empty = false;
    if (!in.openObject(depth, empty))
        return false;
    bool hasValue = false, hasByRef = false;
    for (bool more = !empty; more;) {
        QByteArrayView name;
        if (!in.key(name))
            return false;
        if (name == "value") {
            // A repeated member is refused rather than letting one of the two win. A result
            // without "value" is accepted and leaves the value an invalid variant.
            if (hasValue || !in.value(out.value, depth + 1))
                return false;
            hasValue = true;
        } else if (name == "byref") {
            if (hasByRef || !readByRef(in, depth + 1, byRef, out))
                return false;
            hasByRef = true;
        } else if (!in.skip(depth + 1)) {
            return false;
        }
        if (!in.nextMember(more))
            return false;
    }
    return true;
}

// One reply object at `depth`; false for anything but a success with an integer id.
bool readSuccess(WireReader& in, int depth, const QList<int>& byRef, Success& out)
{
    // The slots must exist before readByRef indexes them.
    out.byRef.resize(byRef.size());
    bool empty = false;
    if (!in.openObject(depth, empty) || empty)
        return false;
    bool hasId = false, hasResult = false;
    for (bool more = true; more;) {
        QByteArrayView name;
        if (!in.key(name))
            return false;
        if (name == "id") {
            if (hasId || !in.integer(out.id))
                return false;
            hasId = true;
        } else if (name == "result") {
            if (hasResult || !readResult(in, depth + 1, byRef, out))
                return false;
            hasResult = true;
        } else if (name == "error" || !in.skip(depth + 1)) {
            // The mere presence of "error" ends the read, even if its value is null; other unknown
            // members are skipped.
            return false;
        }
        if (!in.nextMember(more))
            return false;
    }
    return hasId && hasResult;
}

} // namespace

std::optional<QVariant> success(const QByteArray& body, qint64 id, QVariantList& params,
                                const QList<int>& byRef)
{
    WireReader in(body);
    Success reply;
    if (!readSuccess(in, 1, byRef, reply) || !in.atDocumentEnd() || reply.id != id)
        return std::nullopt;
    // Positions count from 1, so byRef {2} writes params[1]; each must lie within the list. A
    // position the reply did not return keeps its argument as it was.
    for (qsizetype i = 0; i < byRef.size(); ++i) {
        if (reply.byRef[i])
            params[byRef[i] - 1] = std::move(*reply.byRef[i]);
    }
    return std::move(reply.value);
}

std::optional<QList<SeriesReply>> batchSuccess(const QByteArray& body, const QList<qint64>& ids)
{
    WireReader in(body);
    QList<Success> read;
    read.reserve(ids.size());
    if (in.peek() != '[')
        return std::nullopt;
    in.in().advance();
    if (in.peek() == ']')
        return std::nullopt; // no replies: the document path says which calls lack one
    for (bool more = true; more;) {
        read.append(Success());
        // The enclosing array takes depth 1, so each reply starts at 2. No positions are requested
        // here, so "byref" members are read past and dropped.
        if (!readSuccess(in, 2, {}, read.last()))
            return std::nullopt;
        more = in.in().take(',');
    }
    if (!in.in().take(']') || !in.atDocumentEnd())
        return std::nullopt;
    // The first reply with a call's id answers it, as on the document path.
    QHash<qint64, qsizetype> byId;
    byId.reserve(read.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (!byId.contains(read[i].id))
            byId.insert(read[i].id, i);
    }
    QList<SeriesReply> replies;
    replies.reserve(ids.size());
    // The result follows the order of `ids`, not of the body: replies 8, 7 to calls 7, 8 come out
    // as 7, 8. One unanswered id rejects the whole batch, and replies to ids not asked for are
    // ignored. Values are copied, not moved, so an id listed twice gets its value twice.
    for (const qint64 id : ids) {
        const auto at = byId.constFind(id);
        if (at == byId.constEnd())
            return std::nullopt;
        replies.append(SeriesReply{read[*at].value, nullptr});
    }
    return replies;
}

} // namespace ReplyReader
