#include "report/ReportDialogs.h"

#include "base/HostError.h"
#include "report/ReportDesignSession.h"
#include "report/ReportOutput.h"

#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

void ReportDialogs::print(const ReportOutput& output, QPrinter& printer)
{
    output.print(printer);
}

bool ReportDialogs::setupPage(QPrinter& printer)
{
    Q_UNUSED(printer);
    return true;
}

bool HeadlessReportDialogs::setupPage(QPrinter& printer)
{
    Q_UNUSED(printer);
    m_calls << u"setupPage"_s;
    return true;
}

bool HeadlessReportDialogs::setupPrinter(QPrinter& printer)
{
    m_calls << u"setupPrinter"_s;
    if (!m_printerName.isEmpty()) {
        if (QPrinterInfo::printerInfo(m_printerName).isNull())
            throw HostError(u"A impressora '%1' não foi encontrada."_s.arg(m_printerName));
        printer.setPrinterName(m_printerName);
        return true;
    }
    if (!m_outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_outputFile);
        return true;
    }
    const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
    if (fallback.isNull())
        throw HostError(u"Nenhuma impressora disponível."_s);
    printer.setPrinterName(fallback.printerName());
    return true;
}

void HeadlessReportDialogs::print(const ReportOutput& output, QPrinter& printer)
{
    m_calls << u"print"_s;
    // A PDF "printer" goes through the save file like every other file we write, so a
    // failure leaves no half-written file.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        output.writeFile(printer.outputFileName());
    else
        output.print(printer);
}

void HeadlessReportDialogs::showPreview(const ReportOutput& output)
{
    m_calls << u"showPreview"_s;
    if (!m_outputFile.isEmpty())
        output.writeFile(m_outputFile);
}

QString HeadlessReportDialogs::askSaveFileName(const QString& suggestedName)
{
    Q_UNUSED(suggestedName);
    m_calls << u"askSaveFileName"_s;
    return m_outputFile;
}

std::optional<QString> HeadlessReportDialogs::askTitle(const QString& caption,
                                                       const QString& prompt,
                                                       const QString& initial)
{
    Q_UNUSED(caption);
    Q_UNUSED(prompt);
    Q_UNUSED(initial);
    m_calls << u"askTitle"_s;
    return m_title;
}

void HeadlessReportDialogs::runDesigner(ReportDesignSession& session)
{
    m_calls << u"runDesigner"_s;
    if (!m_outputFile.isEmpty())
        session.preview().writeFile(m_outputFile);
}
