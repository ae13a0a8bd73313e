#pragma once

#include "host/DataPacket.h"

#include <QByteArray>
#include <QString>

class ClientDataset;

// Writes a dataset as the JSON of `kivhost batch --dados`:
//   {"columns":[{"name":…,"type":"string"|"integer"|"float"|"date","size":n},…],
//    "rows":[{<every column>: value or null},…]}
// Columns and rows keep the dataset's order (row objects list their keys in column order, so
// a plan diffs line by line against an expected file); dates are "AAAA-MM-DD", numbers JSON
// numbers, texts as they stand. "size" appears only for strings of limited width.
class DatasetJsonWriter
{
public:
    static QByteArray toJson(const DataPacket& packet);
    static QByteArray toJson(const ClientDataset& dataset); // every row, filter ignored

    // Writes the file whole or not at all (a temporary file renamed into place); on failure
    // returns false with a Portuguese explanation naming the file.
    static bool writeFile(const QString& file, const QByteArray& json, QString* error);
};
