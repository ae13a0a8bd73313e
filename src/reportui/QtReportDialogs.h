#pragma once

#include "report/ReportDialogs.h"

#include <QPointer>

class QWidget;

// The desktop's report dialogs: QPrintDialog, QPageSetupDialog, the preview
// ReportPreviewDialog (page by page, zoom, page navigation, print), the save dialog of the
// FileDialogService with the PDF, CSV and XLSX filters (svdSaveReport) and the check box "Um
// arquivo por companhia", QInputDialog for a new title, and the report designer
// (ReportDesignerForm). `parent` is the screen that owns them. Saving and printing to a file
// start in the folder a report was last written to (RecentFolder).
class QtReportDialogs : public ReportDialogs
{
public:
    explicit QtReportDialogs(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { m_parent = parent; }

    bool setupPrinter(QPrinter& printer) override;
    bool setupPage(QPrinter& printer) override;
    void showPreview(const ReportOutput& output) override;
    QString askSaveFileName(const QString& suggestedName) override;
    bool perCompany() const override { return m_perCompany; }
    std::optional<QString> askTitle(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
    void runDesigner(ReportDesignSession& session) override;

private:
    QPointer<QWidget> m_parent;
    bool m_perCompany = false; // the check box of the last save dialog
};
