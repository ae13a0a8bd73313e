#pragma once

#include <QString>

// One thing wrong in a file being imported, where it is: printed as
// "FILE:LINE[:COLUMN]: reason". LINE is the file's line (CSV, SSIM: the record's number, which
// is its line) or the sheet's row (XLSX, from 1); COLUMN, from 1, is 0 when the fault is the
// whole line's; LINE is 0, and left out, when the fault is the whole file's.
struct ImportProblem
{
    QString file;
    qint64 line = 0;
    int column = 0;
    QString reason;

    QString text() const
    {
        // A fault of the whole file (an archive that does not open) has no line.
        QString where = line > 0 ? file + u':' + QString::number(line) : file;
        if (column > 0)
            where += u':' + QString::number(column);
        return where + QStringLiteral(": ") + reason;
    }
};
