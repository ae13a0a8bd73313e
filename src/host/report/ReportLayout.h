#pragma once

#include "host/report/ReportContext.h"
#include "host/report/ReportDefinition.h"
#include "host/report/ReportDocument.h"

class ClientDataset;
class ReportRows;

// Lays a dataset out under a definition: page header (title, branch, reference date,
// "Página n de m", printing time), column captions with a block per class group headed by
// its class abbreviation, group headers, and one band per printed row whose height is its
// longest group. A row that does not fit the rest of a page moves to the next; a row taller
// than a whole page is split between service lines, its leg columns repeated on every page.
// Class-group columns are narrowed evenly when the groups are wider than the page.
class ReportLayout
{
public:
    ReportLayout(const ReportDefinition& definition, const ClientDataset& data,
                 const ReportContext& context);

    ReportDocument run() const;
    ReportDocument run(const ReportRows& rows) const; // rows prepared by the caller

private:
    const ReportDefinition& m_definition;
    const ClientDataset& m_data;
    ReportContext m_context;
};
