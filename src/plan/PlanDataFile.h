#pragma once

#include "base/DataPacket.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// What a plan file says it was generated for, from its member "plan": the branch, the
// reference date and the selection criteria in the text the plan history keeps
// (PlanHistory::criteriaText). Files of an older kivhost have no such member.
struct PlanFileHeader
{
    QString branch;
    QDate referenceDate;
    std::optional<QString> criteria; // none: the file does not say
};

// Reads back a plan written by `kivhost batch --dados` (columns with name, type and size,
// rows as objects), so that a plan can be compared with one kept as a file. A file that is
// no JSON, or JSON that is not a work report dataset (its key and leg columns missing, a
// value of the wrong type, a "plan" member that is no header), is a HostError naming the file
// and what is wrong. `header`, when given, gets the file's header (none when it has none).
class PlanDataFile
{
public:
    // The largest file read: a --dados of the 20,000-leg demo is some tens of MiB.
    static constexpr qint64 maxBytes = qint64(512) * 1024 * 1024;

    static DataPacket read(const QString& file, std::optional<PlanFileHeader>* header = nullptr);
    static DataPacket parse(const QByteArray& json, const QString& file,
                            std::optional<PlanFileHeader>* header = nullptr);
};
