#include "report/ReportRows.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "dataset/ColumnGroups.h"
#include "report/ReportFormatter.h"

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The service lines of a gathered column: CR LF between lines (a lone LF or CR counts too).
QStringList splitLines(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    out << text.mid(start);
    return out;
}

// A sort key: numbers compare as numbers (flight "95" before "123"), texts ignoring case.
struct SortKey
{
    bool null = true;
    bool numeric = false;
    double number = 0;
    QString text;
};

int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.null || b.null)
        return int(b.null) - int(a.null); // no value first
    if (a.numeric && b.numeric)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return a.text.compare(b.text, Qt::CaseInsensitive);
}

SortKey makeKey(const QVariant& v)
{
    SortKey k;
    if (v.isNull())
        return k;
    k.null = false;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        k.numeric = true;
        k.number = double(v.toDate().toJulianDay());
        break;
    case QMetaType::QDateTime:
        k.numeric = true;
        k.number = double(v.toDateTime().toMSecsSinceEpoch());
        break;
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::LongLong:
        k.numeric = true;
        k.number = v.toDouble();
        break;
    default: {
        k.text = v.toString().trimmed();
        bool ok = false;
        k.number = double(k.text.toLongLong(&ok));
        k.numeric = ok;
    }
    }
    return k;
}

int requireField(const ClientDataset& data, const QString& field,
                 const ReportDefinition& definition)
{
    const int index = data.fieldIndex(field);
    if (index < 0)
        throw HostError(u"O relatório '%1' usa o campo '%2', que não existe nos dados."_s.arg(
            definition.title, field));
    return index;
}

} // namespace

int ReportRow::lineCount() const
{
    qsizetype lines = 1;
    for (const QList<QStringList>& group : groups)
        for (const QStringList& column : group)
            lines = std::max(lines, column.size());
    return int(lines);
}

QList<ReportClassGroup> ReportRows::findClassGroups(const ReportDefinition& definition,
                                                    const ClientDataset& data)
{
    QList<ReportClassGroup> out;
    for (const ColumnGroup& found : ColumnGroups::find(data, definition.classGroups.heading)) {
        ReportClassGroup g{found.code, found.abbreviation, found.heading, {}};
        for (const ReportColumn& c : definition.classColumns)
            g.fieldIndexes << data.fieldIndex(c.field + g.code);
        out << g;
    }
    return out;
}

ReportRows::ReportRows(const ReportDefinition& definition, const ClientDataset& data)
    : m_definition(definition), m_data(data)
{
    for (const ReportColumn& c : definition.columns)
        m_fixedIndexes << requireField(data, c.field, definition);
    QList<int> sortIndexes;
    for (const QString& f : definition.sortFields)
        sortIndexes << requireField(data, f, definition);
    m_groupIndex = definition.group.field.isEmpty()
                       ? -1
                       : requireField(data, definition.group.field, definition);
    for (const ReportColumn& c : definition.group.captionColumns)
        m_captionIndexes << requireField(data, c.field, definition);
    m_groups = findClassGroups(definition, data);

    // The order of printing lives in an index over the rows; the dataset is not touched.
    const int count = data.recordCount();
    m_order.resize(count);
    for (int i = 0; i < count; ++i)
        m_order[i] = i;
    if (!sortIndexes.isEmpty()) {
        std::vector<std::vector<SortKey>> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            for (int f : std::as_const(sortIndexes))
                keys[size_t(i)].push_back(makeKey(data.valueAt(i, f)));
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) {
            const auto& ka = keys[size_t(a)];
            const auto& kb = keys[size_t(b)];
            for (size_t k = 0; k < ka.size(); ++k)
                if (const int c = compareKeys(ka[k], kb[k]); c != 0)
                    return c < 0;
            return false;
        });
    }
}

ReportRow ReportRows::row(qsizetype index) const
{
    const QList<FieldDef>& defs = m_data.fieldDefs();
    const ReportDefinition& definition = m_definition;
    ReportRow row;
    const int datasetRow = m_order.at(index);
    row.datasetRow = datasetRow;
    if (m_groupIndex >= 0) {
        row.groupKey = m_data.valueAt(datasetRow, m_groupIndex).toString();
        QStringList parts;
        for (int k = 0; k < m_captionIndexes.size(); ++k) {
            const int f = m_captionIndexes[k];
            const QString t = ReportFormatter::format(
                m_data.valueAt(datasetRow, f), definition.group.captionColumns[k], defs[f].type);
            if (!t.isEmpty())
                parts << t;
        }
        row.groupCaption = parts.isEmpty() ? row.groupKey : parts.join(u" - "_s);
    }
    row.fixed.reserve(m_fixedIndexes.size());
    for (int k = 0; k < m_fixedIndexes.size(); ++k) {
        const int f = m_fixedIndexes[k];
        row.fixed << ReportFormatter::format(m_data.valueAt(datasetRow, f), definition.columns[k],
                                             defs[f].type);
    }
    row.groups.reserve(m_groups.size());
    for (const ReportClassGroup& g : std::as_const(m_groups)) {
        QList<QStringList> columns;
        columns.reserve(g.fieldIndexes.size());
        for (int k = 0; k < g.fieldIndexes.size(); ++k) {
            const int f = g.fieldIndexes[k];
            QStringList lines =
                f < 0 ? QStringList() : splitLines(m_data.valueAt(datasetRow, f).toString());
            const ReportColumn& column = definition.classColumns[k];
            // Service columns are texts; a format asks for each line to be read again.
            if (column.format != ReportFormat::Auto && column.format != ReportFormat::Text)
                for (QString& line : lines)
                    line = ReportFormatter::format(line, column, FieldType::String);
            columns << lines;
        }
        row.groups << columns;
    }
    return row;
}

ReportContext ReportRows::completed(const ReportContext& context) const
{
    ReportContext out = context;
    if (m_order.isEmpty())
        return out;
    const int first = m_order.first();
    const ReportDataColumns& columns = m_definition.dataColumns;
    const auto indexOf = [this](const QString& field) {
        return field.isEmpty() ? -1 : m_data.fieldIndex(field);
    };
    if (const int f = indexOf(columns.branch); f >= 0 && out.branchCode.trimmed().isEmpty())
        out.branchCode = m_data.valueAt(first, f).toString();
    if (const int f = indexOf(columns.referenceDate); f >= 0 && !out.referenceDate.isValid())
        out.referenceDate = m_data.valueAt(first, f).toDate();
    return out;
}
