#pragma once

#include "host/report/ReportDefinition.h"

class ClientDataset;
class QIODevice;

// Writes a report as CSV: UTF-8, ";" between fields, CR LF line ends, a header line of
// captions, then one line per printed service line (line k of every class group on line k,
// the leg's columns repeated on each). Fields holding ";", quotes or line breaks are quoted.
class ReportCsvWriter
{
public:
    static void write(const ReportDefinition& definition, const ClientDataset& data,
                      QIODevice& device);
    static QString quoted(const QString& field);
};
