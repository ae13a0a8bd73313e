#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"
#include "report/ReportDocument.h"

#include <QString>

class ClientDataset;
class QIODevice;
class QPagedPaintDevice;
class QPrinter;
class ReportPageFeed;

// One report ready to go out: a definition over the current data, written wherever an
// action sends it. Every output lays the pages out as it paints them, one at a time; only
// the page count is kept between outputs (a print from the preview lays out again). The
// preview takes its pages from layOut, on a thread of its own. Files are written through
// QSaveFile, so a failure leaves no file behind. Failures are HostErrors.
class ReportOutput
{
public:
    ReportOutput(ReportDefinition definition, const ClientDataset& data, ReportContext context);

    const ReportDefinition& definition() const { return m_definition; }
    const ClientDataset& data() const { return m_data; }
    ReportPageSetup pageSetup() const;
    int pageCount() const;           // counted once
    ReportDocument document() const; // every page at once, for a caller that looks at them all

    void paint(QPagedPaintDevice& device) const;
    // Lays the pages out into `feed` one by one, for a viewer: one pass that also counts.
    // Runs on the viewer's layout thread; stops when the viewer stops the feed. A failure
    // reaches the feed, not the caller.
    void layOut(ReportPageFeed& feed) const;
    // Prints on a printer set up by the caller; honours its page range.
    void print(QPrinter& printer) const;

    void writePdf(QIODevice& device) const;
    void writeCsv(QIODevice& device) const;
    void writeXlsx(QIODevice& device) const; // the workbook (ReportXlsxWriter)
    // By the file's suffix: ".csv" writes CSV, ".xlsx" a workbook, ".json" the definition,
    // anything else PDF.
    void writeFile(const QString& path) const;
    // What writeFile writes for `path`, to `device` (a file of a set not yet in place).
    void write(QIODevice& device, const QString& path) const;

private:
    // Lays out and paints pages `from` to `to` (1-based, 0 = all); the layout stops after `to`.
    void paintPages(QPagedPaintDevice& device, int from, int to) const;

    ReportDefinition m_definition;
    const ClientDataset& m_data;
    ReportContext m_context;
    mutable int m_pageCount = -1;
};
