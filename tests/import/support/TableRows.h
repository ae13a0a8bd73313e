#pragma once

#include "import/TableReader.h"

#include <QDateTime>
#include <QStringList>

// What a table reader gives, as one text the tests compare: "h:" and the header, then
// "LINE:cell|cell" per row, each cell shown with its kind (see shown()).
namespace TableRows {

// "-" for an empty cell, "n:" a number, "d:" a date, "t:" a date and time, "h:" a time,
// "b:" a boolean, a text as it is.
inline QString shown(const QVariant& cell)
{
    using namespace Qt::Literals::StringLiterals;
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return u"-"_s;
    case QMetaType::Double:
        return u"n:"_s + QString::number(cell.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return u"d:"_s + cell.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return u"t:"_s + cell.toDateTime().toString(Qt::ISODate);
    case QMetaType::QTime:
        return u"h:"_s + cell.toTime().toString(u"HH:mm:ss.zzz");
    case QMetaType::Bool:
        return u"b:"_s + (cell.toBool() ? u"1"_s : u"0"_s);
    default:
        return cell.toString();
    }
}

// Opens and reads `reader` to its end; the first problem in `problem` (or, when there is
// none, a note that the progress did not reach the file's size).
inline QString readAll(TableReader& reader, QString* problem)
{
    using namespace Qt::Literals::StringLiterals;
    QStringList out;
    if (reader.open()) {
        out << u"h:"_s + reader.header().join(u'|');
        TableRow row;
        while (reader.next(row)) {
            QStringList cells;
            for (const QVariant& cell : row.cells)
                cells << shown(cell);
            out << QString::number(row.line) + u':' + cells.join(u'|');
        }
    }
    *problem = reader.problems().isEmpty() ? QString() : reader.problems().first().text();
    if (reader.problems().isEmpty() && reader.bytesRead() != reader.bytesTotal())
        *problem = u"read %1 of %2 bytes"_s.arg(reader.bytesRead()).arg(reader.bytesTotal());
    return out.join(u'\n');
}

} // namespace TableRows
