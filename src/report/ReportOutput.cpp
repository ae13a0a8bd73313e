#include "report/ReportOutput.h"

#include "base/HostError.h"
#include "base/SaveFile.h"
#include "report/ReportCsvWriter.h"
#include "report/ReportLayout.h"
#include "report/ReportPageFeed.h"
#include "report/ReportPainter.h"
#include "report/ReportXlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

ReportOutput::ReportOutput(ReportDefinition definition, const ClientDataset& data,
                           ReportContext context)
    : m_definition(std::move(definition)), m_data(data), m_context(std::move(context))
{
}

ReportPageSetup ReportOutput::pageSetup() const
{
    return ReportLayout::pageSetup(m_definition);
}

int ReportOutput::pageCount() const
{
    if (m_pageCount < 0)
        m_pageCount = ReportLayout(m_definition, m_data, m_context).pageCount();
    return m_pageCount;
}

ReportDocument ReportOutput::document() const
{
    return ReportLayout(m_definition, m_data, m_context).run();
}

void ReportOutput::paintPages(QPagedPaintDevice& device, int from, int to) const
{
    const ReportLayout layout(m_definition, m_data, m_context);
    if (m_pageCount < 0 && m_definition.header.pageNumber)
        m_pageCount = layout.pageCount();
    ReportPainter painter(ReportLayout::pageSetup(m_definition), device);
    layout.run(
        [&painter, from, to](int number, ReportPage&& page) {
            if (to > 0 && number >= to)
                return false;
            if (number + 1 >= from)
                painter.paint(page);
            return true;
        },
        m_pageCount);
    painter.finish();
}

void ReportOutput::paint(QPagedPaintDevice& device) const
{
    paintPages(device, 0, 0);
}

void ReportOutput::layOut(ReportPageFeed& feed) const
{
    try {
        // Made here, on the layout's thread: the fonts it measures with are this thread's.
        const ReportLayout layout(m_definition, m_data, m_context);
        const int count = layout.runUncounted(
            [&feed](int, ReportPage&& page, int numberItem) { return feed.add(page, numberItem); });
        if (!feed.stopped())
            feed.finish(count);
    } catch (const HostError& e) {
        feed.fail(e.message());
    } catch (const std::exception& e) {
        feed.fail(QString::fromLocal8Bit(e.what()));
    }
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
    paintPages(printer, from, to);
}

void ReportOutput::writePdf(QIODevice& device) const
{
    QPdfWriter writer(&device);
    writer.setTitle(m_definition.title);
    writer.setCreator(u"Kiv33000"_s);
    writer.setResolution(1200);
    paintPages(writer, 0, 0);
}

void ReportOutput::writeCsv(QIODevice& device) const
{
    ReportCsvWriter::write(m_definition, m_data, device);
}

void ReportOutput::writeXlsx(QIODevice& device) const
{
    ReportXlsxWriter::write(m_definition, m_data, m_context, device);
}

void ReportOutput::write(QIODevice& device, const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        writeCsv(device);
    else if (suffix == u"xlsx")
        writeXlsx(device);
    else if (suffix == u"json")
        device.write(m_definition.toJson());
    else
        writePdf(device);
}

void ReportOutput::writeFile(const QString& path) const
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw HostError(u"Não foi possível criar o arquivo '%1': %2"_s.arg(
            QDir::toNativeSeparators(path), file.errorString()));
    // Until commit() the file is a temporary one; a failure on the way leaves nothing behind.
    write(file, path);
    if (!file.commit())
        throw HostError(u"Não foi possível gravar o arquivo '%1': %2"_s.arg(
            QDir::toNativeSeparators(path), file.errorString()));
}
