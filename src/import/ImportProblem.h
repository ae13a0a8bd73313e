#pragma once

#include <QString>

// One thing wrong in a file being imported, where it is: printed as
// "FILE:LINE[:COLUMN]: reason". LINE is the file's line (CSV, SSIM: the record's number, which
// is its line) or the sheet's row (XLSX, from 1); COLUMN, from 1, is 0 when the fault is the
// whole line's.
struct ImportProblem
{
    QString file;
    qint64 line = 0;
    int column = 0;
    QString reason;

    QString text() const
    {
        QString where = file + u':' + QString::number(line);
        if (column > 0)
            where += u':' + QString::number(column);
        return where + QStringLiteral(": ") + reason;
    }
};
