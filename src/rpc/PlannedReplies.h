#pragma once

#include "rpc/CycleStream.h"
#include "rpc/PlannedCalls.h"
#include "wire/SeriesReply.h"

#include <QList>
#include <memory>
#include <optional>

// The replies of a plan's leg-day cycles that the server ran itself, handed to the plan's own
// calls in their order: each call the plan makes is checked against the one the server made
// for it (method, arguments, references) and answered with that call's reply, with no round
// trip. A call the server did not make for it at a leg-day's start (the screen changed between
// two legs) ends the planned replies there, and the plan calls one by one from then on: every
// leg-day the server ran is a whole cycle, so nothing of it is left behind.
class PlannedReplies
{
public:
    PlannedReplies(QList<LegDayCalls> legDays, std::unique_ptr<CycleStream> stream);
    ~PlannedReplies();

    // The reply to the call, with the references written into `params`, or nothing when the
    // call is to be made as usual (and then every later one too). Throws the call's failure.
    std::optional<QVariant> take(const QString& method, QVariantList& params,
                                 const QList<int>& byRef);
    // The same for a series of by-value calls of one method (the class lists of a leg-day).
    std::optional<QList<SeriesReply>> takeSeries(const QString& method,
                                                 const QList<QVariantList>& calls);

    bool ended() const { return !m_stream; }

private:
    QVariant replyAt(qsizetype at, QVariantList& params, const QList<int>& byRef) const;
    // Stops the server's run and answers no more calls.
    void end();
    // A call out of the cycle's order mid-way: the server's leg-day no longer stands for it.
    [[noreturn]] void outOfStep(const QString& method);
    void legDayDone();

    QList<LegDayCalls> m_legDays;
    std::unique_ptr<CycleStream> m_stream;
    qsizetype m_legDay = 0; // the leg-day whose replies are being read
    JsonValue m_replies;    // its replies, once its SetaSTP came
    qsizetype m_at = -1;    // the next reply of it to hand out; -1 before its SetaSTP
};
