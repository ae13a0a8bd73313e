#include "reportui/QtReportDialogs.h"

#include "host/UncaughtFailure.h"
#include "report/ReportOutput.h"
#include "reportui/ReportDesignerForm.h"
#include "reportui/ReportPreviewDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString pdfFilter = u"Documento PDF (*.pdf)"_s;
const QString csvFilter = u"Planilha CSV (*.csv)"_s;
const QString xlsxFilter = u"Pasta de trabalho do Excel (*.xlsx)"_s;

// The suffix a filter writes.
QString suffixOf(const QString& filter)
{
    if (filter == csvFilter)
        return u"csv"_s;
    if (filter == xlsxFilter)
        return u"xlsx"_s;
    return u"pdf"_s;
}
} // namespace

QtReportDialogs::QtReportDialogs(QWidget* parent) : m_parent(parent) {}

bool QtReportDialogs::setupPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(u"Imprimir"_s);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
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
    QFileDialog dialog(m_parent, u"Salvar relatório"_s);
    dialog.setObjectName(u"svdSaveReport"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({pdfFilter, csvFilter, xlsxFilter});
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(suggestedName);
    // "Um arquivo por companhia" sits in the dialog itself, on a row of its own under Qt's
    // file dialog (a native one takes no extra control).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* perCompany = new QCheckBox(u"Um arquivo por companhia"_s, &dialog);
    perCompany->setToolTip(u"Grava um arquivo para cada companhia com trechos no plano, com a "
                           u"sigla da companhia no nome (ou onde o nome tiver {cia})."_s);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(perCompany, grid->rowCount(), 0, 1, grid->columnCount());
    m_perCompany = false;
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    m_perCompany = perCompany->isChecked();
    QString path = dialog.selectedFiles().first();
    // The chosen filter decides the format when the name carries another suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"pdf" && suffix != u"csv" && suffix != u"xlsx")
        path += u'.' + suffixOf(dialog.selectedNameFilter());
    return path;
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
