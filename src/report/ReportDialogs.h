#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;
class ReportOutput;
class ReportDesignSession;

// Every exchange between the report actions and the user. The desktop host uses the Qt
// dialogs (QtReportDialogs, src/reportui); the batch mode and the tests use
// HeadlessReportDialogs, which never shows a window.
class ReportDialogs
{
public:
    virtual ~ReportDialogs() = default;

    // Print: lets the user pick the printer, copies and pages on `printer`. False: cancelled.
    virtual bool setupPrinter(QPrinter& printer) = 0;
    // Sends the report to the printer set up by setupPrinter.
    virtual void print(const ReportOutput& output, QPrinter& printer);
    // Page set-up from the preview: the printer's paper and source for a print from there.
    // False: cancelled.
    virtual bool setupPage(QPrinter& printer);
    // Preview: shows the pages (zoom, page navigation, print from the preview).
    virtual void showPreview(const ReportOutput& output) = 0;
    // Save as (svdSaveReport): a PDF, CSV or XLSX file name; empty when cancelled. The name
    // carries the suffix of its format.
    virtual QString askSaveFileName(const QString& suggestedName) = 0;
    // Whether the last askSaveFileName asked for one file per company ("Um arquivo por
    // companhia"): the name then holds "{cia}", or gets "-{cia}" before its suffix.
    virtual bool perCompany() const { return false; }
    // The title of a new definition; nothing when cancelled.
    virtual std::optional<QString> askTitle(const QString& caption, const QString& prompt,
                                            const QString& initial) = 0;
    // Report edit: runs the designer over the session until the user closes it.
    virtual void runDesigner(ReportDesignSession& session) = 0;
};

// The dialogs of a run without windows (batch mode, tests):
// - print goes to the printer named by setPrinterName without a dialog; with no printer
//   name but an output file, it prints to that file as PDF; with neither, to the system's
//   default printer (no printer at all is a HostError);
// - save as writes the output file (none set: cancelled);
// - preview and edit write the output file when one is set (by its suffix: PDF, CSV, XLSX,
//   or the definition for ".json"), otherwise they do nothing;
// - askTitle answers the title set by setTitle (none: cancelled);
// - page set-up changes nothing and answers yes.
// Every call is recorded by name ("setupPrinter", "print", "setupPage", "showPreview",
// "askSaveFileName", "askTitle", "runDesigner") for the tests.
class HeadlessReportDialogs : public ReportDialogs
{
public:
    void setOutputFile(const QString& path) { m_outputFile = path; }
    QString outputFile() const { return m_outputFile; }
    void setPrinterName(const QString& name) { m_printerName = name; }
    QString printerName() const { return m_printerName; }
    void setTitle(std::optional<QString> title) { m_title = std::move(title); }
    // Save as answers "one file per company" (kivhost batch --por-companhia).
    void setPerCompany(bool on) { m_perCompany = on; }
    bool perCompany() const override { return m_perCompany; }

    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    bool setupPrinter(QPrinter& printer) override;
    void print(const ReportOutput& output, QPrinter& printer) override;
    bool setupPage(QPrinter& printer) override;
    void showPreview(const ReportOutput& output) override;
    QString askSaveFileName(const QString& suggestedName) override;
    std::optional<QString> askTitle(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
    void runDesigner(ReportDesignSession& session) override;

private:
    QString m_outputFile;
    QString m_printerName;
    std::optional<QString> m_title;
    bool m_perCompany = false;
    QStringList m_calls;
};
