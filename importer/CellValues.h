#pragma once

#include "importer/ImportCatalog.h"

#include <QString>
#include <QVariant>

// A cell of a CSV file or a workbook turned into the value of its column: texts trimmed and
// measured against the column's size, whole numbers, decimals with a decimal comma or point
// ("1234,5", "1.234,5", "1234.5", or a workbook's number), dates as "yyyy-MM-dd" (written so,
// or "dd/MM/yyyy", or a workbook's date cell). Every column of our tables is required.
namespace CellValues {

struct Result
{
    QVariant value;  // as bound: QString, qint64, double, or a date's "yyyy-MM-dd"
    QString problem; // why the cell was refused, in the administrator's words; empty when good
};

Result convert(const ImportCatalog::Column& column, const QVariant& cell);

// A workbook number as a text cell holds it: "12", "0.5", never "1.2e+01".
QString numberText(double value);

} // namespace CellValues
