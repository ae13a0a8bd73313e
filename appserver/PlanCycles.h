#pragma once

#include "appserver/CallLog.h"
#include "wire/JsonRpc.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// A plan's leg-day cycles run by the server itself (the method CiclosPlano, docs/protocol.md):
// the client sends at once what it would send leg by leg, and for each leg-day, in order, the
// server makes on its own connection exactly the calls the client makes one by one (SetaSTP,
// GetRelPlanoVoo, one GetCountClasse per plan row, DelReg) with the client's arguments. Each
// leg-day's replies become one JSON line, so that a station far from the server waits for
// the run's bytes rather than for four round trips per leg-day.
//
// A failed or refused call stops the run where the client would stop: after the clean-up
// DelReg of its leg-day. On PostgreSQL the scratch rows are written without waiting for the
// disk (synchronous_commit off for this session while the run lasts): they never outlive the
// leg-day, and a session lost mid-run fails the run instead of running a call again, so a
// database crash can only end it with a failure, never shorten it.
class PlanCycles
{
public:
    static QString methodName(); // "CiclosPlano"
    // Whether a request body may hold a run (cheap; the request is read afterwards).
    static bool mayBeRun(const QByteArray& body);

    // The run that `request` asks for; throws JsonRpc::Fault (-32602) for a shape it cannot
    // run. Nothing runs before next().
    PlanCycles(QString databaseFile, const JsonRpc::Request& request, CallLog log);
    ~PlanCycles();
    PlanCycles(const PlanCycles&) = delete;
    PlanCycles& operator=(const PlanCycles&) = delete;

    // The next piece of the stream: the replies of the next leg-day (a JSON array and a line
    // feed), the last one followed by the run's own reply (a JSON object and a line feed);
    // false once that is given.
    bool next(QByteArray& line);
    // Ends the run before its last leg-day (the client went away); its own reply is not sent.
    void abandon();
    // Ends the run before its next leg-day (the server stops): `line` is the run's reply, a
    // failure; false once the run's reply was given.
    bool interrupt(QByteArray& line);

    int legDaysRun() const { return m_at; }

private:
    struct Cycle
    {
        QVariantList seta, rel, classes, del;
    };
    // One call made and its reply, in the per-call form; `failed` when the client would stop
    // on it (a failure, or a refusal that its result check rejects).
    QByteArray reply(const QString& method, QVariantList params, const QList<int>& byRef,
                     bool* failed, int* rows = nullptr);
    QByteArray legDay(const Cycle& cycle, bool* failed);
    void setCommitMode(bool scratch);

    QString m_file;
    RequestId m_id;
    CallLog m_log;
    QList<Cycle> m_cycles;
    qsizetype m_at = 0;
    qint64 m_nextId = 1;
    bool m_stopped = false;
    bool m_done = false;
    bool m_postgres = false;
    bool m_commitModeSet = false;
    qint64 m_startMs = 0;
};
