#include "host/report/ReportOutput.h"

#include "host/HostError.h"
#include "host/report/ReportCsvWriter.h"
#include "host/report/ReportLayout.h"
#include "host/report/ReportPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

ReportOutput::ReportOutput(ReportDefinition definition, const ClientDataset& data,
                           ReportContext context)
    : m_definition(std::move(definition)), m_data(data), m_context(std::move(context))
{
}

const ReportDocument& ReportOutput::document() const
{
    if (!m_document)
        m_document = ReportLayout(m_definition, m_data, m_context).run();
    return *m_document;
}

void ReportOutput::paint(QPagedPaintDevice& device) const
{
    ReportPainter::paint(document(), device);
}

void ReportOutput::print(QPrinter& printer) const
{
    // The document is laid out on the whole sheet; the printer's own margins are ours.
    printer.setFullPage(true);
    printer.setDocName(m_definition.title);
    int from = 0;
    int to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    ReportPainter::paint(document(), printer, from, to);
}

void ReportOutput::writePdf(QIODevice& device) const
{
    QPdfWriter writer(&device);
    writer.setTitle(m_definition.title);
    writer.setCreator(u"Kiv33000"_s);
    writer.setResolution(1200);
    ReportPainter::paint(document(), writer);
}

void ReportOutput::writeCsv(QIODevice& device) const
{
    ReportCsvWriter::write(m_definition, m_data, device);
}

void ReportOutput::writeFile(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw HostError(u"Não foi possível criar o arquivo '%1': %2"_s.arg(
            QDir::toNativeSeparators(path), file.errorString()));
    // Until commit() the file is a temporary one; a failure on the way leaves nothing behind.
    if (suffix == u"csv")
        writeCsv(file);
    else if (suffix == u"json")
        file.write(m_definition.toJson());
    else
        writePdf(file);
    if (!file.commit())
        throw HostError(u"Não foi possível gravar o arquivo '%1': %2"_s.arg(
            QDir::toNativeSeparators(path), file.errorString()));
}
