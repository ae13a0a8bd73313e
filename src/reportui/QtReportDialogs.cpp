#include "reportui/QtReportDialogs.h"

#include "host/UncaughtFailure.h"
#include "report/ReportCatalog.h"
#include "report/ReportOutput.h"
#include "reportui/ReportDesignerForm.h"
#include "reportui/ReportPreviewDialog.h"
#include "widgets/FileDialogService.h"
#include "widgets/RecentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString pdfFilter = u"Documento PDF (*.pdf)"_s;
const QString csvFilter = u"Planilha CSV (*.csv)"_s;
const QString xlsxFilter = u"Pasta de trabalho do Excel (*.xlsx)"_s;
// Reports saved and printed to a file start in the folder one of them was last written to.
const QString reportFolder = u"Relatorios"_s;

} // namespace

QtReportDialogs::QtReportDialogs(QWidget* parent) : m_parent(parent) {}

bool QtReportDialogs::setupPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(u"Imprimir"_s);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // "Imprimir em arquivo" proposes the same folder as "Salvar como" (Qt's dialog would
    // take the working directory, or the home folder), and a file printed to is remembered
    // as a saved one is.
    if (auto* file = dialog.findChild<QLineEdit*>(u"filename"_s);
        file && printer.outputFileName().isEmpty())
        file->setText(QDir(RecentFolder::startFolder(reportFolder))
                          .filePath(ReportCatalog::safeFileName(printer.docName()) + u".pdf"_s));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        RecentFolder::remember(reportFolder, printer.outputFileName());
    return true;
}

bool QtReportDialogs::setupPage(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(u"Configurar página"_s);
    return dialog.exec() == QDialog::Accepted;
}

void QtReportDialogs::showPreview(const ReportOutput& output)
{
    // Printing from the preview comes back through this object's print dialog and print.
    ReportPreviewDialog dialog(output, *this, m_parent);
    dialog.exec();
}

QString QtReportDialogs::askSaveFileName(const QString& suggestedName)
{
    SaveFileRequest request;
    request.objectName = u"svdSaveReport"_s;
    request.title = u"Salvar relatório"_s;
    request.filters = {{pdfFilter, u"pdf"_s}, {csvFilter, u"csv"_s}, {xlsxFilter, u"xlsx"_s}};
    request.startPath = QDir(RecentFolder::startFolder(reportFolder)).filePath(suggestedName);
    request.optionText = u"Um arquivo por companhia"_s;
    request.optionToolTip = u"Grava um arquivo para cada companhia com trechos no plano, com a "
                            u"sigla da companhia no nome (ou onde o nome tiver {cia})."_s;
    m_perCompany = false;
    const std::optional<SaveFileAnswer> answer =
        FileDialogService::current().askSaveFile(m_parent, request);
    if (!answer)
        return {};
    m_perCompany = answer->option;
    RecentFolder::remember(reportFolder, answer->path);
    return answer->path;
}

std::optional<QString> QtReportDialogs::askTitle(const QString& caption, const QString& prompt,
                                                 const QString& initial)
{
    bool ok = false;
    const QString title =
        QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return title;
}

void QtReportDialogs::runDesigner(ReportDesignSession& session)
{
    ReportDesignerForm form(session, m_parent);
    form.exec();
}
