#pragma once

#include <QString>

// Reads a written workbook back and tells whether each of its sheets reached its end. The
// workbook library keeps a sheet's rows in a scratch file and does not notice when the disk
// or the size limit of the process cuts that file short: it then zips up a sheet that stops
// in mid-row, and the workbook looks written. This finds that out before the file is kept.
class WorkbookCheck
{
public:
    // True when every worksheet of the .xlsx at `path` is whole; otherwise false, with what
    // is wrong in `problem`.
    static bool sheetsComplete(const QString& path, QString* problem);
};
