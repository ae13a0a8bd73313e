#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"
#include "report/ReportDocument.h"
#include "report/ReportRows.h"

#include <functional>
#include <memory>

class ClientDataset;
class ReportTextMeasure;

// Lays a dataset out under a definition: page header (title, branch, reference date,
// "Página n de m", printing time), column captions with a block per class group headed by
// its class abbreviation, group headers, and one band per printed row whose height is its
// longest group. A row that does not fit the rest of a page moves to the next; a row taller
// than a whole page is split between service lines, its leg columns repeated on every page.
// Class-group columns are narrowed evenly when the groups are wider than the page.
//
// The outputs go page by page: a first pass counts the pages without placing anything, the
// second hands each page on as soon as it is full, so memory holds one page and one row's
// texts whatever the length of the plan. The dataset must outlive the layout.
class ReportLayout
{
public:
    // Takes each finished page with its number (0-based); false stops the layout.
    using PageSink = std::function<bool(int number, ReportPage&& page)>;

    ReportLayout(const ReportDefinition& definition, const ClientDataset& data,
                 const ReportContext& context);
    ~ReportLayout();

    static ReportPageSetup pageSetup(const ReportDefinition& definition);
    int pageCount() const; // a pass that keeps no item
    // Lays the pages out one by one into `sink`. `pageCount` is the total printed in the
    // headers when the caller has counted it already; otherwise it is counted first (when
    // the header prints it).
    void run(const PageSink& sink, int pageCount = -1) const;
    // Every page at once, in one pass: the page numbers are filled in at the end.
    ReportDocument run() const;
    // One pass that lays out and counts at once, for a viewer that shows each page as soon
    // as it is full: a page comes with the index of its "Página n de m" item (-1: the header
    // prints none), left blank until the count is known. Returns the pages made.
    using UncountedSink = std::function<bool(int number, ReportPage&& page, int pageNumberItem)>;
    int runUncounted(const UncountedSink& sink) const;

private:
    ReportDefinition m_definition;
    ReportRows m_rows;
    ReportContext m_context;
    std::unique_ptr<ReportTextMeasure> m_measure; // both passes share its cache of widths
};
