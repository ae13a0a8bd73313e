#pragma once

#include "RawHttp.h"

#include <QList>
#include <QStringList>

#include <mutex>

// The work codes PrxCodigo hands out to planners calling at once on their own connections,
// and the replies that brought no code: what the tests of several writers on one database
// check (every call answered, the codes distinct and without gaps).
class WorkCodes
{
public:
    // The call: the next code of the key "OS".
    static const QByteArray request;

    // `known`: codes handed out before the planners start.
    explicit WorkCodes(QList<qint64> known = {}) : m_codes(std::move(known)) {}

    // One call on `http`; its code, or the reply's body as a failure, kept. Any thread.
    void call(RawHttp& http);

    QList<qint64> sortedCodes() const;
    QStringList failures() const;

private:
    mutable std::mutex m_mutex;
    QList<qint64> m_codes;
    QStringList m_failures;
};
