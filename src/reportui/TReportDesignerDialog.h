#pragma once

#include "report/ReportEngine.h"

// The report designer dialog component of a base report screen (rpddPadrao): the report
// engine with the desktop's dialogs (print dialog, print preview, save dialog, title
// prompt, designer) installed. The batch mode and the tests replace them through
// setDialogs(std::make_shared<HeadlessReportDialogs>()).
//
// Use: setReportsDirectory (optional), setReportCode("Kiv330"), setDataSet(cds),
// setMessages(&msgPadrao), BeforeGetQueryParams = ...; reportNames() fills cbbReportNames,
// setReportName(the chosen one); then print(), preview(), saveAs(), edit().
class TReportDesignerDialog : public ReportEngine
{
    Q_OBJECT

public:
    explicit TReportDesignerDialog(QObject* parent = nullptr);
};
