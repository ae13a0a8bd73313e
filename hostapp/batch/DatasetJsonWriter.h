#pragma once

#include "base/DataPacket.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

class ClientDataset;
class QIODevice;

// Writes a dataset as the JSON of `kivhost batch --dados`:
//   {"plan":{"branch":…,"referenceDate":"AAAA-MM-DD","criteria":…},
//    "columns":[{"name":…,"type":"string"|"integer"|"float"|"date","size":n},…],
//    "rows":[{<every column>: value or null},…]}
// Columns and rows keep the dataset's order (row objects list their keys in column order, so
// a plan diffs line by line against an expected file); dates are "AAAA-MM-DD", numbers JSON
// numbers, texts as they stand. "size" appears only for strings of limited width. "plan", on
// a line of its own before the columns, says what the plan was generated for, so that a
// comparison with the file (--comparar-com) can tell a plan of another branch, day or
// selection; it is left out when no plan was generated.
class DatasetJsonWriter
{
public:
    // The branch, reference date and selection criteria (in the plan history's text) of a
    // generated plan.
    struct PlanHeader
    {
        QString branch;
        QDate referenceDate;
        QString criteria;
    };

    // False when the device did not take every byte (its error says why).
    static bool write(const DataPacket& packet, QIODevice& device,
                      const std::optional<PlanHeader>& header = std::nullopt);
    static QByteArray toJson(const DataPacket& packet,
                             const std::optional<PlanHeader>& header = std::nullopt);
    static QByteArray toJson(const ClientDataset& dataset); // every row, filter ignored
    // The rows of a dataset, filter ignored; only the columns of a closed one.
    static DataPacket packetOf(const ClientDataset& dataset);

    // Writes the file whole or not at all (a temporary file renamed into place); on failure
    // returns false with a Portuguese explanation naming the file.
    static bool writeFile(const QString& file, const DataPacket& packet, QString* error,
                          const std::optional<PlanHeader>& header = std::nullopt);
};
