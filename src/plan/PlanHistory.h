#pragma once

#include "base/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class ClientDataset;
class PlanView;

// A plan as the history keeps it: for which branch, day and selection it was generated,
// when it was recorded, and its work report rows.
struct RecordedPlan
{
    qint64 id = 0;
    QString branch;
    QDate referenceDate;
    QString criteria;
    QDateTime recordedAt;
    DataPacket rows;
};

// The local plan history: every plan printed or saved, in one SQLite file, so that the next
// plan of the same branch, day and selection can say what changed since.
//
// Bounded: each write keeps the last `keep` plans of its branch and reference date and drops
// every plan recorded more than keepDays days before it, so the file holds the plans of a
// few months at most, however many runs there are (SQLite reuses the freed pages). Each
// write is one
// transaction: a failure or a killed process mid-write leaves the history as it stood.
// Errors (a file that cannot be opened or is no history) are HostErrors naming the file.
class PlanHistory
{
public:
    static constexpr int defaultKeep = 30;
    static constexpr int keepDays = 92;

    // Opens the history in `file`, creating the file and its folder when absent.
    explicit PlanHistory(const QString& file, int keep = defaultKeep);
    ~PlanHistory();
    PlanHistory(const PlanHistory&) = delete;
    PlanHistory& operator=(const PlanHistory&) = delete;

    // The user's data folder (QStandardPaths::AppDataLocation).
    static QString defaultFolder();
    // The history file in `folder`; an empty folder means defaultFolder().
    static QString fileIn(const QString& folder);

    // The canonical text of the screen's selection: companies picked (codes in ascending
    // order), company types, profiles, services and periodicity, as "name=values" parts
    // joined by ";". The same selection gives the same text whatever the list's order.
    static QString criteriaText(const PlanView& view, const ClientDataset& cdsCompanhia);
    // The names of the parts ("companhias", "tipos", ...) in which two criteria texts differ.
    static QStringList differingParts(const QString& a, const QString& b);

    // Records a plan; returns its id. Then drops what lies beyond the bounds.
    qint64 record(const QString& branch, const QDate& referenceDate, const QString& criteria,
                  const DataPacket& rows, const QDateTime& recordedAt);

    // The last plan recorded for the branch and day, with those criteria when given, leaving
    // out the plan of id `except`.
    std::optional<RecordedPlan> latest(const QString& branch, const QDate& referenceDate,
                                       const std::optional<QString>& criteria = std::nullopt,
                                       qint64 except = 0) const;

    // Plans kept for the branch and day, and in all.
    int count(const QString& branch, const QDate& referenceDate) const;
    int count() const;

    QString file() const { return m_file; }

private:
    QString m_file;
    QString m_connection;
    int m_keep;
};
