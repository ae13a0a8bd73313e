#include "report/ReportCsvWriter.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "report/ReportFormatter.h"
#include "report/ReportRows.h"
#include "report/ReportServiceLines.h"

#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString lineEnd = u"\r\n"_s;

// Collects the text and hands it to the device in large pieces.
class CsvSink
{
public:
    explicit CsvSink(QIODevice& device) : m_device(device) {}

    void line(const QStringList& fields, QChar separator)
    {
        m_out += fields.join(separator) + lineEnd;
        if (m_out.size() >= 64 * 1024)
            flush();
    }
    void raw(const QByteArray& bytes) { put(bytes); }
    void flush()
    {
        put(m_out.toUtf8());
        m_out.clear();
    }

private:
    void put(const QByteArray& bytes)
    {
        if (m_device.write(bytes) == bytes.size())
            return;
        // A file names itself: the planner learns which one was not written.
        const auto* file = qobject_cast<const QFileDevice*>(&m_device);
        const QString name = file && !file->fileName().isEmpty()
                                 ? u" '%1'"_s.arg(QDir::toNativeSeparators(file->fileName()))
                                 : QString();
        throw HostError(
            u"Não foi possível gravar o arquivo CSV%1: %2"_s.arg(name, m_device.errorString()));
    }

    QIODevice& m_device;
    QString m_out;
};

// A number as a spreadsheet of the current locale reads it: its decimal separator, no
// group separator, the shortest exact form unless the column asks for decimals.
QString sheetNumber(double value, int decimals = -1)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return decimals < 0 ? locale.toString(value, 'f', QLocale::FloatingPointShortest)
                        : locale.toString(value, 'f', decimals);
}

// A text that should be a number, written for a spreadsheet; left as it is when it is none.
QString sheetNumber(const QString& text, int decimals = -1)
{
    const std::optional<double> v = ReportServiceLines::readNumber(text);
    return v ? sheetNumber(*v, decimals) : text;
}

// A spreadsheet runs a field that starts like a formula ("=", "+", "-", "@"); a text of the
// plan's data must stay a text there, so such a field that is no number gets the leading
// apostrophe spreadsheets read as "text".
QString defused(const QString& text)
{
    if (text.isEmpty() || !QStringView(u"=+-@\t\r").contains(text.front()) ||
        ReportServiceLines::readNumber(text))
        return text;
    return u'\'' + text;
}

// A data field of the CSV: defused for the spreadsheet form, then quoted.
QString field(const QString& text, QChar sep, bool sheet)
{
    return ReportCsvWriter::quoted(sheet ? defused(text) : text, sep);
}

void writeLayout(const ReportDefinition& definition, const ClientDataset& data, CsvSink& sink,
                 QChar sep)
{
    const ReportRows rows(definition, data);
    const bool sheet = definition.csv.planilha;
    QStringList header;
    const bool grouped = !definition.group.field.isEmpty();
    if (grouped) {
        // The group's name leads each line, so a line still says which day it belongs to.
        QStringList captions;
        for (const ReportColumn& c : definition.group.captionColumns)
            captions << c.caption;
        header << ReportCsvWriter::quoted(
            captions.isEmpty() ? definition.group.field : captions.join(u" - "_s), sep);
    }
    for (const ReportColumn& c : definition.columns)
        header << ReportCsvWriter::quoted(c.caption, sep);
    for (const ReportClassGroup& g : rows.classGroups())
        for (const ReportColumn& c : definition.classColumns)
            header << ReportCsvWriter::quoted(g.abbreviation + u' ' + c.caption, sep);
    sink.line(header, sep);

    // For the spreadsheet form: which fixed columns print numbers, read from the dataset's
    // own values rather than from the printed text (which carries group separators).
    QList<int> numberFields;
    const QList<FieldDef>& defs = data.fieldDefs();
    for (const ReportColumn& c : definition.columns) {
        const int f = data.fieldIndex(c.field);
        const bool number =
            sheet && f >= 0 &&
            ReportFormatter::resolve(c.format, c.field, defs[f].type) == ReportFormat::Number;
        numberFields << (number ? f : -1);
    }
    QList<bool> numberClassColumns;
    for (const ReportColumn& c : definition.classColumns)
        numberClassColumns << (sheet && (c.format == ReportFormat::Number ||
                                         (!definition.classGroups.quantity.isEmpty() &&
                                          c.field.compare(definition.classGroups.quantity,
                                                          Qt::CaseInsensitive) == 0)));

    // Row by row: each row's texts are formatted, written and dropped.
    for (qsizetype i = 0, n = rows.size(); i < n; ++i) {
        ReportRow row = rows.row(i);
        QStringList lead;
        if (grouped)
            lead << field(row.groupCaption, sep, sheet);
        for (qsizetype k = 0; k < row.fixed.size(); ++k) {
            QString text = row.fixed[k];
            if (numberFields[k] >= 0) {
                const QVariant v = data.valueAt(row.datasetRow, numberFields[k]);
                const int decimals = definition.columns[k].decimals;
                text = v.isNull() ? QString()
                       : v.metaType().id() == QMetaType::QString
                           ? sheetNumber(v.toString(), decimals)
                           : sheetNumber(v.toDouble(), decimals);
            }
            lead << field(text, sep, sheet);
        }
        for (int k = 0, lines = row.lineCount(); k < lines; ++k) {
            QStringList fields = lead;
            for (const QList<QStringList>& group : row.groups)
                for (qsizetype c = 0; c < group.size(); ++c) {
                    const QString text = group[c].value(k);
                    fields << field(numberClassColumns[c] ? sheetNumber(text) : text, sep, sheet);
                }
            sink.line(fields, sep);
        }
    }
}

void writeServiceLines(const ReportDefinition& definition, const ClientDataset& data, CsvSink& sink,
                       QChar sep)
{
    const ReportServiceLines lines(definition, data);
    const bool sheet = definition.csv.planilha;
    QStringList header;
    for (const QString& caption : ReportServiceLines::captions())
        header << ReportCsvWriter::quoted(caption, sep);
    sink.line(header, sep);
    QStringList fields;
    for (qsizetype i = 0, n = lines.legCount(); i < n; ++i) {
        lines.forEachOfLeg(i, [&](const ReportServiceLine& s) {
            QString passengers;
            if (!s.passengers.isNull())
                passengers = sheet ? sheetNumber(s.passengers.toDouble())
                                   : ReportFormatter::formatNumber(s.passengers.toDouble(), -1);
            const QString quantity =
                sheet && s.quantity ? sheetNumber(*s.quantity) : s.quantityText;
            fields = {s.companyCode,
                      s.companyName,
                      s.flight,
                      s.leg,
                      s.base,
                      ReportFormatter::formatTime(s.takeOff),
                      ReportFormatter::formatTime(s.landing),
                      s.equipment,
                      passengers,
                      s.dayName,
                      ReportFormatter::formatDate(s.date),
                      s.classAbbreviation,
                      s.serviceCode,
                      s.description,
                      quantity,
                      s.cycle};
            for (QString& f : fields)
                f = field(f, sep, sheet);
            sink.line(fields, sep);
        });
    }
}

} // namespace

QString ReportCsvWriter::quoted(const QString& field, QChar separator)
{
    if (!field.contains(separator) && !field.contains(u'"') && !field.contains(u'\n') &&
        !field.contains(u'\r'))
        return field;
    QString out = field;
    out.replace(u"\""_s, u"\"\""_s);
    return u'"' + out + u'"';
}

QChar ReportCsvWriter::separatorFor(const ReportCsvOptions& options)
{
    if (!options.planilha)
        return u';';
    return QLocale().decimalPoint() == u","_s ? u';' : u',';
}

void ReportCsvWriter::write(const ReportDefinition& definition, const ClientDataset& data,
                            QIODevice& device)
{
    CsvSink sink(device);
    const QChar sep = separatorFor(definition.csv);
    // Spreadsheets take a file without the mark for one in their own 8-bit code page.
    if (definition.csv.planilha)
        sink.raw("\xEF\xBB\xBF");
    if (definition.csv.linhaPorServico)
        writeServiceLines(definition, data, sink, sep);
    else
        writeLayout(definition, data, sink, sep);
    sink.flush();
}
