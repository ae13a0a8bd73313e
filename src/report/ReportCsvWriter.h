#pragma once

#include "report/ReportDefinition.h"

class ClientDataset;
class QIODevice;

// Writes a report as CSV: UTF-8, ";" between fields, CR LF line ends, a header line of
// captions, then one line per printed service line (line k of every class group on line k,
// the leg's columns repeated on each). Fields holding the separator, quotes or line breaks
// are quoted. The definition's csv options change this: one line per leg, day, class and
// service (linhaPorServico), and the spreadsheet form (planilha: byte-order mark, numbers
// with the locale's decimal separator and no group separator, "," between fields unless
// that decimal separator is itself a comma, and a text of the data that a spreadsheet would
// take for a formula led by an apostrophe).
class ReportCsvWriter
{
public:
    static void write(const ReportDefinition& definition, const ClientDataset& data,
                      QIODevice& device);
    static QString quoted(const QString& field, QChar separator = u';');
    // The field separator of a definition's CSV under the current locale.
    static QChar separatorFor(const ReportCsvOptions& options);
};
