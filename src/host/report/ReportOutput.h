#pragma once

#include "host/report/ReportContext.h"
#include "host/report/ReportDefinition.h"
#include "host/report/ReportDocument.h"

#include <QString>
#include <optional>

class ClientDataset;
class QIODevice;
class QPagedPaintDevice;
class QPrinter;

// One report ready to go out: a definition over the current data. It lays the pages out
// on first use and writes them wherever an action sends them. Files are written through
// QSaveFile, so a failure leaves no file behind. Failures are HostErrors.
class ReportOutput
{
public:
    ReportOutput(ReportDefinition definition, const ClientDataset& data, ReportContext context);

    const ReportDefinition& definition() const { return m_definition; }
    const ClientDataset& data() const { return m_data; }
    const ReportDocument& document() const; // laid out once

    void paint(QPagedPaintDevice& device) const;
    // Prints on a printer set up by the caller; honours its page range.
    void print(QPrinter& printer) const;

    void writePdf(QIODevice& device) const;
    void writeCsv(QIODevice& device) const;
    // By the file's suffix: ".csv" writes CSV, ".json" the definition, anything else PDF.
    void writeFile(const QString& path) const;

private:
    ReportDefinition m_definition;
    const ClientDataset& m_data;
    ReportContext m_context;
    mutable std::optional<ReportDocument> m_document;
};
