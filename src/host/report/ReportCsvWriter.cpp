/*
 * Writes a report as semicolon-separated UTF-8 text with CRLF line ends. A heading line comes
 * first, then one or more lines for each report row, all passing through quoted. Text collects in
 * a string that is handed to the device in blocks, so a long report is never held whole as text.
 */
#include "host/report/ReportCsvWriter.h"

#include "host/HostError.h"
#include "host/report/ReportRows.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString separator = u";"_s;
const QString lineEnd = u"\r\n"_s;
} // namespace

// Only fields holding a separator, quote or line break are quoted, with inner quotes doubled:
// a"b;c becomes "a""b;c".
QString ReportCsvWriter::quoted(const QString& field)
{
    if (!field.contains(u';') && !field.contains(u'"') && !field.contains(u'\n') &&
        !field.contains(u'\r'))
        return field;
    QString out = field;
    out.replace(u"\""_s, u"\"\""_s);
    return u'"' + out + u'"';
}

void ReportCsvWriter::write(const ReportDefinition& definition, const ClientDataset& data,
                            QIODevice& device)
{
    const ReportRows rows(definition, data);
    QStringList header;
    const bool grouped = !definition.group.field.isEmpty();
    if (grouped) {
        // The group's name leads each line, so a line still says which day it belongs to.
        QStringList captions;
        for (const ReportColumn& c : definition.group.captionColumns)
            captions << c.caption;
        header << quoted(captions.isEmpty() ? definition.group.field : captions.join(u" - "_s));
    }
    for (const ReportColumn& c : definition.columns)
        header << quoted(c.caption);
    // Headings run group by group, the same nesting as the cells below: 2 groups with 3 class
    // columns give 6 headings.
    for (const ReportClassGroup& g : rows.classGroups())
        for (const ReportColumn& c : definition.classColumns)
            header << quoted(g.abbreviation + u' ' + c.caption);

    QString out = header.join(separator) + lineEnd;
    auto flush = [&device, &out](bool force) {
        // The limit counts characters before encoding and is tested after each complete line, so a
        // block can run slightly over it.
        if (!force && out.size() < 64 * 1024)
            return;
        const QByteArray bytes = out.toUtf8();
        // A short write counts as a failure, just like an error result.
        if (device.write(bytes) != bytes.size())
            throw HostError(
                u"Não foi possível gravar o arquivo CSV: %1"_s.arg(device.errorString()));
        out.clear();
    };
    // Row by row: each row's texts are formatted, written and dropped.
    for (qsizetype i = 0, n = rows.size(); i < n; ++i) {
        const ReportRow row = rows.row(i);
        QStringList lead;
        if (grouped)
            lead << quoted(row.groupCaption);
        for (const QString& f : row.fixed)
            lead << quoted(f);
        for (int k = 0, n = row.lineCount(); k < n; ++k) {
            // Each line of a row repeats the leading fields, so it can be read or sorted alone.
            QStringList fields = lead;
            for (const QList<QStringList>& group : row.groups)
                for (const QStringList& column : group)
                    fields << quoted(column.value(k));
            out += fields.join(separator) + lineEnd;
            flush(false);
        }
    }
    // Writes the remainder, which is just the heading line when there are no rows.
    flush(true);
}
