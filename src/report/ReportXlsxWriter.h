#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"

class ClientDataset;
class QIODevice;

// Writes a report as an Excel workbook (libxlsxwriter) with two sheets:
//  - "Plano": laid out as the printout: title and header lines, the class abbreviations
//    over their columns, the column captions (frozen), a caption row per group (day) and the
//    legs with their service lines below, numbers, dates and times as real cells;
//  - "Serviços": one row per leg, day, class and service (ReportServiceLines), with a frozen
//    caption row and an auto-filter; only for a dataset with the plan's layout.
// The workbook is written in libxlsxwriter's constant-memory mode (each row goes to disk
// when the next one starts, strings inline), so memory does not grow with the plan; that
// mode writes rows strictly in order and cannot merge cells, so a class abbreviation sits
// in the first column of its group. The library writes to a file of its own in a private
// temporary folder, which is then copied to `device` (ReportOutput's save file), so a
// failure leaves no file where the user asked for one. Failures are HostErrors.
class ReportXlsxWriter
{
public:
    static void write(const ReportDefinition& definition, const ClientDataset& data,
                      const ReportContext& context, QIODevice& device);

private:
    static void writeWorkbook(const ReportDefinition& definition, const ClientDataset& data,
                              const ReportContext& context, QIODevice& device);
};
