#include "report/ReportXlsxWriter.h"

#include "base/CNumericLocale.h"
#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "report/ReportFormatter.h"
#include "report/ReportRows.h"
#include "report/ReportServiceLines.h"
#include "report/WorkbookCheck.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QTemporaryDir>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate excelEpoch(1899, 12, 30);
constexpr qsizetype maxCellText = 32767; // Excel's limit for the text of one cell

// The plan and the reports made from it carry their quantities as texts, in the fields whose
// names start with the definition's quantity prefix (the quantity column of each class group;
// the old, new and difference of the changes report):
// in the workbook they are numbers, whichever decimal separator the texts were written with
// (a kept plan of another locale), and a quantity text never has a thousands separator.
bool holdsQuantities(const QString& field, const ReportDefinition& definition)
{
    const QString& prefix = definition.dataColumns.quantityPrefix;
    return !prefix.isEmpty() && field.startsWith(prefix, Qt::CaseInsensitive);
}

std::optional<double> quantityOf(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

[[noreturn]] void fail(const QString& what)
{
    throw HostError(u"Não foi possível gravar a planilha: %1"_s.arg(what));
}

void check(lxw_error error)
{
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        fail(u"o plano tem mais linhas do que cabem numa planilha (%1)."_s.arg(LXW_ROW_MAX));
    if (error != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(error)));
}

// The cell formats of the workbook, made once.
struct Formats
{
    explicit Formats(lxw_workbook* book)
    {
        title = workbook_add_format(book);
        format_set_bold(title);
        format_set_font_size(title, 14);
        bold = workbook_add_format(book);
        format_set_bold(bold);
        caption = workbook_add_format(book);
        format_set_bold(caption);
        format_set_bottom(caption, LXW_BORDER_THIN);
        group = workbook_add_format(book);
        format_set_bold(group);
        format_set_bg_color(group, 0xE8E8E8);
        date = workbook_add_format(book);
        format_set_num_format(date, "dd/mm/yyyy");
        time = workbook_add_format(book);
        format_set_num_format(time, "hh:mm");
        signedNumber = workbook_add_format(book);
        format_set_num_format(signedNumber, "+General;-General;0");
    }
    lxw_format* title;
    lxw_format* bold;
    lxw_format* caption;
    lxw_format* group;
    lxw_format* date;
    lxw_format* time;
    lxw_format* signedNumber; // a difference: "+7", "-2,5"
};

// One worksheet filled row after row, as constant-memory mode wants it.
class Sheet
{
public:
    Sheet(lxw_workbook* book, const char* name, const Formats& formats)
        : m_sheet(workbook_add_worksheet(book, name)), m_formats(formats)
    {
        if (!m_sheet)
            fail(u"a folha '%1' não pôde ser criada."_s.arg(QString::fromUtf8(name)));
    }

    lxw_worksheet* get() const { return m_sheet; }
    lxw_row_t row() const { return m_row; }
    void next() { ++m_row; }

    void text(lxw_col_t col, const QString& value, lxw_format* format = nullptr)
    {
        if (value.isEmpty())
            return;
        const QByteArray utf8 = value.left(maxCellText).toUtf8();
        check(worksheet_write_string(m_sheet, m_row, col, utf8.constData(), format));
    }
    void number(lxw_col_t col, double value, lxw_format* format = nullptr)
    {
        check(worksheet_write_number(m_sheet, m_row, col, value, format));
    }
    void date(lxw_col_t col, const QDate& value)
    {
        if (value.isValid())
            number(col, double(excelEpoch.daysTo(value)), m_formats.date);
    }
    // A time of the dataset ("0930") as a time of day; a text that is none stays a text.
    void time(lxw_col_t col, const QString& value)
    {
        const QTime t = ReportServiceLines::readTime(value);
        if (t.isValid())
            number(col, t.msecsSinceStartOfDay() / 86400000.0, m_formats.time);
        else
            text(col, value);
    }
    // A text that should be a number; one that is none is kept as it stands.
    void numberText(lxw_col_t col, const QString& value)
    {
        if (const std::optional<double> v = ReportServiceLines::readNumber(value))
            number(col, *v);
        else
            text(col, value);
    }
    // A quantity text; a difference ("+7") keeps its sign on the screen.
    void quantity(lxw_col_t col, const QString& value)
    {
        if (const std::optional<double> v = quantityOf(value))
            number(col, *v, value.trimmed().startsWith(u'+') ? m_formats.signedNumber : nullptr);
        else
            text(col, value);
    }
    void width(lxw_col_t col, double characters)
    {
        check(worksheet_set_column(m_sheet, col, col, characters, nullptr));
    }

private:
    lxw_worksheet* m_sheet;
    const Formats& m_formats;
    lxw_row_t m_row = 0;
};

// "Plano": the report as printed, one sheet row per printed line.
void writePlan(Sheet& sheet, const Formats& f, const ReportDefinition& definition,
               const ClientDataset& data, const ReportContext& given)
{
    const ReportRows rows(definition, data);
    const ReportContext context = rows.completed(given);
    if (definition.header.title) {
        sheet.text(0, definition.title, f.title);
        sheet.next();
    }
    if (definition.header.branch) {
        QString branch = context.branchCode;
        if (!context.branchName.isEmpty())
            branch += u" - "_s + context.branchName;
        sheet.text(0, u"Filial: "_s + branch);
        sheet.next();
    }
    if (definition.header.referenceDate) {
        sheet.text(0,
                   u"Data de referência: "_s + ReportFormatter::formatDate(context.referenceDate));
        sheet.next();
    }
    if (definition.header.printedAt && context.printedAt.isValid()) {
        sheet.text(0, u"Impresso em "_s + ReportFormatter::formatDate(context.printedAt.date()) +
                          u' ' + context.printedAt.time().toString(u"HH:mm"_s));
        sheet.next();
    }
    sheet.next();

    // Columns: the fixed ones, then each class group's columns.
    const QList<ReportClassGroup>& groups = rows.classGroups();
    const auto fixedCount = lxw_col_t(definition.columns.size());
    const auto groupWidth = lxw_col_t(definition.classColumns.size());
    // Millimetres of the printout to Excel's character widths, roughly.
    for (lxw_col_t c = 0; c < fixedCount; ++c)
        sheet.width(c, std::max(6.0, definition.columns[c].width / 1.8));
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (lxw_col_t c = 0; c < groupWidth; ++c)
            sheet.width(fixedCount + lxw_col_t(g) * groupWidth + c,
                        std::max(6.0, definition.classColumns[c].width / 1.8));
    if (!groups.isEmpty() && groupWidth > 0) {
        for (qsizetype g = 0; g < groups.size(); ++g)
            sheet.text(fixedCount + lxw_col_t(g) * groupWidth, groups[g].abbreviation, f.bold);
        sheet.next();
    }
    for (lxw_col_t c = 0; c < fixedCount; ++c)
        sheet.text(c, definition.columns[c].caption, f.caption);
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (lxw_col_t c = 0; c < groupWidth; ++c)
            sheet.text(fixedCount + lxw_col_t(g) * groupWidth + c,
                       definition.classColumns[c].caption, f.caption);
    sheet.next();
    worksheet_freeze_panes(sheet.get(), sheet.row(), 0);

    // How each column's value becomes a cell, decided once.
    const QList<FieldDef>& defs = data.fieldDefs();
    QList<int> fields;
    QList<ReportFormat> formats;
    for (const ReportColumn& c : definition.columns) {
        const int index = data.fieldIndex(c.field);
        fields << index;
        formats << ReportFormatter::resolve(c.format, c.field, defs[index].type);
    }
    QList<bool> numberColumns;
    QList<bool> quantityColumns;
    for (const ReportColumn& c : definition.classColumns) {
        numberColumns << (c.format == ReportFormat::Number);
        quantityColumns << holdsQuantities(c.field, definition);
    }

    const bool grouped = !definition.group.field.isEmpty();
    QString groupKey;
    for (qsizetype i = 0, n = rows.size(); i < n; ++i) {
        const ReportRow row = rows.row(i);
        if (grouped && (i == 0 || row.groupKey != groupKey)) {
            groupKey = row.groupKey;
            sheet.text(0, row.groupCaption, f.group);
            for (lxw_col_t c = 1; c < fixedCount + lxw_col_t(groups.size()) * groupWidth; ++c)
                check(worksheet_write_blank(sheet.get(), sheet.row(), c, f.group));
            sheet.next();
        }
        for (lxw_col_t c = 0; c < fixedCount; ++c) {
            const QVariant value = data.valueAt(row.datasetRow, fields[c]);
            if (value.isNull())
                continue;
            switch (formats[c]) {
            case ReportFormat::Number:
                if (value.metaType().id() == QMetaType::QString)
                    sheet.numberText(c, value.toString());
                else
                    sheet.number(c, value.toDouble());
                break;
            case ReportFormat::Date:
                sheet.date(c, value.metaType().id() == QMetaType::QDateTime
                                  ? value.toDateTime().date()
                                  : value.toDate());
                break;
            case ReportFormat::Time:
                sheet.time(c, value.toString());
                break;
            default:
                if (holdsQuantities(definition.columns[c].field, definition))
                    sheet.quantity(c, row.fixed[c]);
                else
                    sheet.text(c, row.fixed[c]);
            }
        }
        for (int k = 0, lines = row.lineCount(); k < lines; ++k) {
            for (qsizetype g = 0; g < row.groups.size(); ++g) {
                const QList<QStringList>& columns = row.groups[g];
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const auto col = fixedCount + lxw_col_t(g) * groupWidth + lxw_col_t(c);
                    const QString line = columns[c].value(k);
                    if (numberColumns[c])
                        sheet.numberText(col, line);
                    else if (quantityColumns[c])
                        sheet.quantity(col, line);
                    else
                        sheet.text(col, line);
                }
            }
            sheet.next();
        }
    }
}

// "Serviços": one row per service, ready for a filter or a pivot table.
void writeServices(Sheet& sheet, const Formats& f, const ReportDefinition& definition,
                   const ClientDataset& data)
{
    const ReportServiceLines lines(definition, data);
    const QStringList captions = ReportServiceLines::captions();
    const QList<double> widths{6, 22, 8, 7, 7, 10, 8, 12, 7, 15, 11, 9, 10, 28, 11, 6};
    for (qsizetype c = 0; c < captions.size(); ++c) {
        sheet.text(lxw_col_t(c), captions[c], f.caption);
        sheet.width(lxw_col_t(c), widths.value(c, 10));
    }
    sheet.next();
    worksheet_freeze_panes(sheet.get(), 1, 0);
    for (qsizetype i = 0, n = lines.legCount(); i < n; ++i) {
        lines.forEachOfLeg(i, [&sheet](const ReportServiceLine& s) {
            sheet.text(0, s.companyCode);
            sheet.text(1, s.companyName);
            sheet.text(2, s.flight);
            sheet.text(3, s.leg);
            sheet.text(4, s.base);
            sheet.time(5, s.takeOff);
            sheet.time(6, s.landing);
            sheet.text(7, s.equipment);
            if (!s.passengers.isNull())
                sheet.number(8, s.passengers.toDouble());
            sheet.text(9, s.dayName);
            sheet.date(10, s.date);
            sheet.text(11, s.classAbbreviation);
            sheet.text(12, s.serviceCode);
            sheet.text(13, s.description);
            if (s.quantity)
                sheet.number(14, *s.quantity);
            else
                sheet.text(14, s.quantityText);
            sheet.text(15, s.cycle);
            sheet.next();
        });
    }
    // The filter covers the caption row and every service row (at least one row below it).
    const lxw_row_t last = std::max<lxw_row_t>(sheet.row() - 1, 1);
    check(worksheet_autofilter(sheet.get(), 0, 0, last, lxw_col_t(captions.size() - 1)));
}

// Owns the workbook until it is closed, so that a failure half-way frees it too.
class Workbook
{
public:
    Workbook(const QString& path, const QString& scratch)
        : m_path(QFile::encodeName(path)), m_scratch(QFile::encodeName(scratch))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_scratch.data();
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (!m_book)
            fail(u"a pasta de trabalho não pôde ser criada."_s);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book); // after a failure: frees it; the file is thrown away
    }
    lxw_workbook* get() const { return m_book; }
    void close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        check(error);
    }

private:
    QByteArray m_path;
    QByteArray m_scratch;
    lxw_workbook* m_book = nullptr;
};

} // namespace

void ReportXlsxWriter::write(const ReportDefinition& definition, const ClientDataset& data,
                             const ReportContext& context, QIODevice& device)
{
    try {
        writeWorkbook(definition, data, context, device);
    } catch (const HostError& e) {
        // A file names itself in the message: the planner learns which one was not written.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        if (!file || file->fileName().isEmpty())
            throw;
        QString message = e.message();
        message.replace(u"a planilha:"_s,
                        u"a planilha '%1':"_s.arg(QDir::toNativeSeparators(file->fileName())));
        throw HostError(message);
    }
}

void ReportXlsxWriter::writeWorkbook(const ReportDefinition& definition, const ClientDataset& data,
                                     const ReportContext& context, QIODevice& device)
{
    // The library writes to a path of its own; its scratch files and the workbook live in a
    // folder only this call uses, removed however the call ends.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        fail(scratch.errorString());
    const QString path = scratch.filePath(u"plano.xlsx"_s);
    {
        // The library writes every number of the file (values, widths, font sizes) with the
        // C library's formatting, which would take the user's decimal comma.
        const CNumericLocale numbersAsInFiles;
        Workbook book(path, scratch.path());
        const Formats formats(book.get());
        Sheet plan(book.get(), "Plano", formats);
        writePlan(plan, formats, definition, data, context);
        if (ReportServiceLines::applies(definition, data)) {
            Sheet services(book.get(), "Serviços", formats);
            writeServices(services, formats, definition, data);
        }
        book.close();
    }
    // The library does not notice a scratch file cut short (a full disk, a size limit): the
    // workbook is read back before it goes out.
    QString problem;
    if (!WorkbookCheck::sheetsComplete(path, &problem))
        fail(problem + u" (disco cheio ou arquivo acima do tamanho permitido?)"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    QByteArray chunk;
    while (!(chunk = file.read(256 * 1024)).isEmpty())
        if (device.write(chunk) != chunk.size())
            fail(device.errorString());
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
}
