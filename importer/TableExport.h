#pragma once

#include <QSqlDatabase>
#include <QString>

// --exportar: a table of the server written as the importer reads it back, a header row with
// the table's column names and one row per database row in the order of its primary key (by
// bytes, the same on both engines). CSV: `;` with a decimal comma, UTF-8 with a byte-order
// mark, what a spreadsheet here opens directly. XLSX: one sheet named after the table, texts
// as texts, numbers as numbers, dates as date cells. The same rows give the same bytes
// (the workbook's creation time is fixed), so an export of an import of an export is
// byte-identical. Throws HostError / DBEngineError.
class TableExport
{
public:
    // Returns the rows written.
    static qint64 write(QSqlDatabase& db, const QString& table, const QString& file);
};
