#pragma once

#include "ImportProblem.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// One row of a table-shaped file (CSV or a sheet of a workbook) as its cells came.
// A CSV cell is always a QString (the importer converts it by the column's type, decimal comma
// or point); a workbook cell is a double (a number), a QDate or QDateTime (a number the cell's
// style formats as a date; the QDateTime in UTC, holding the workbook's wall-clock time), a
// QTime (a number formatted as a time of day only), a bool or a QString (shared or inline
// text); an empty cell is a null QVariant. `line` is the file's line or the sheet's row, for the
// problems reported.
struct TableRow
{
    qint64 line = 0;
    QVariantList cells;
};

// A file read row by row, never held whole: the header row first (header()), then each data
// row in turn. A reader that meets a fault it cannot read past (a file that is not UTF-8, a
// damaged archive) stops: next() returns false and problems() says why and where.
class TableReader
{
public:
    virtual ~TableReader() = default;

    // Opens the file and reads its header row; false with problems() set when it cannot.
    virtual bool open() = 0;
    // The header row's texts, as written (the importer matches them to columns in any case).
    virtual QStringList header() const = 0;
    // The next data row; false at the end of the data or at a fault (see problems()).
    virtual bool next(TableRow& row) = 0;
    // What stopped the reading, empty when the file was read to its end.
    virtual QList<ImportProblem> problems() const = 0;
    // How far the reading has come, for the progress shown: bytes of the file consumed
    // (compressed bytes for a workbook) against its size.
    virtual qint64 bytesRead() const = 0;
    virtual qint64 bytesTotal() const = 0;
};
