/*
 * Copies a client dataset into a snapshot and serves Qt views from that copy, so a repaint doesn't
 * read the dataset. A reset, a new dataset or new columns rebuild everything through retake; a
 * single changed row is copied by takeRow; a move of the current record only updates m_currentRow.
 * The shown columns, their field indexes, the field names and the rows must stay in step, since
 * values are found by position across them.
 */
#include "widgets/TDataSource.h"

#include "dataset/ClientDataset.h"

TDataSource::TDataSource(QObject* parent) : QAbstractTableModel(parent) {}

TDataSource::TDataSource(ClientDataset* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void TDataSource::setDataSet(ClientDataset* dataSet)
{
    // The old dataset's connections go first, the destroyed one included, so its later notices
    // can't disturb rows taken from the new dataset.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &ClientDataset::rowsReset, this,
                                 &TDataSource::onRowsReset)
                      << connect(dataSet, &ClientDataset::rowChanged, this,
                                 &TDataSource::onRowChanged)
                      << connect(dataSet, &ClientDataset::currentChanged, this,
                                 &TDataSource::onCurrentChanged)
                      << connect(dataSet, &QObject::destroyed, this, [this] {
                             // The snapshot may name fields of a dataset that is gone.
                             m_dataSet = nullptr;
                             beginResetModel();
                             m_rows.clear();
                             m_currentRow = -1;
                             endResetModel();
                             Q_EMIT currentRowChanged(-1);
                         });
    }
    retake();
}

void TDataSource::setColumns(const QList<Column>& columns)
{
    m_columns = columns;
    retake();
}

QList<TDataSource::Column> TDataSource::columns() const
{
    return m_shown;
}

int TDataSource::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TDataSource::fieldValue(int row, const QString& field) const
{
    // The stored names are upper case, so the lookup ignores case. An unknown field or a row
    // outside the snapshot gives an invalid QVariant.
    const int at = m_fieldNames.indexOf(field.toUpper());
    if (row < 0 || row >= m_rows.size() || at < 0)
        return QVariant();
    return m_rows.at(row).values.value(at);
}

int TDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant TDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_shown.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.texts.value(index.column());
    case ValueRole: {
        // Negative when the dataset lacks the column's field; the cell then has an empty text and
        // an invalid value.
        const int at = m_shownIndexes.at(index.column());
        return at >= 0 ? row.values.value(at) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(m_shown.at(index.column()).alignment.toInt());
    default:
        return QVariant();
    }
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_shown.size()) {
        if (role == Qt::DisplayRole) {
            const Column& c = m_shown.at(section);
            return c.title.isEmpty() ? c.field : c.title;
        }
        if (role == Qt::TextAlignmentRole)
            return int(m_shown.at(section).alignment.toInt());
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TDataSource::onRowsReset()
{
    // While the controls are disabled the shown rows stay as they were.
    if (m_dataSet && m_dataSet->controlsDisabled())
        return;
    retake();
}

void TDataSource::onRowChanged(int row)
{
    if (!m_dataSet || m_dataSet->controlsDisabled())
        return;
    // One row can be replaced in place only while both sides count the same rows. With 5 rows
    // copied and 6 in the dataset, row 2 may be another record by now, so all are taken again.
    if (row < 0 || row >= m_rows.size() || m_dataSet->recordCount() != m_rows.size()) {
        retake();
        return;
    }
    m_rows[row] = takeRow(row);
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
}

void TDataSource::onCurrentChanged(int row)
{
    if (!m_dataSet || m_dataSet->controlsDisabled())
        return;
    // Listeners hear only real moves, which also ends the echo when one of them sets the dataset's
    // row in answer.
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

QList<TDataSource::Column> TDataSource::effectiveColumns() const
{
    // Without a dataset the set columns are returned as they are, so headings can remain over no
    // rows.
    if (!m_columns.isEmpty() || !m_dataSet)
        return m_columns;
    QList<Column> all;
    for (const FieldDef& def : m_dataSet->fieldDefs())
        all.append({def.name, def.name});
    return all;
}

// Needs a dataset and a filled m_shownIndexes. Every field is copied, shown or not, so that
// fieldValue can answer for hidden ones.
TDataSource::Row TDataSource::takeRow(int row) const
{
    Row out;
    const int fields = m_dataSet->fieldCount();
    out.values.reserve(fields);
    for (int f = 0; f < fields; ++f)
        out.values.append(m_dataSet->valueAt(row, f));
    out.texts.reserve(m_shownIndexes.size());
    // An empty text holds the place of a missing field, keeping the texts aligned with m_shown.
    for (int at : m_shownIndexes)
        out.texts.append(at >= 0 ? m_dataSet->displayTextAt(row, at) : QString());
    return out;
}

// Rebuilds the snapshot inside a model reset, so views don't mix old columns with new rows. The
// field indexes come before the rows because takeRow reads them. An inactive dataset still gives
// columns, but no rows.
void TDataSource::retake()
{
    const int oldCurrent = m_currentRow;
    beginResetModel();
    m_shown = effectiveColumns();
    m_shownIndexes.clear();
    m_fieldNames.clear();
    m_rows.clear();
    m_currentRow = -1;
    if (m_dataSet) {
        for (const Column& c : std::as_const(m_shown))
            m_shownIndexes.append(m_dataSet->fieldIndex(c.field));
        for (const FieldDef& def : m_dataSet->fieldDefs())
            m_fieldNames.append(def.name.toUpper());
        if (m_dataSet->isActive()) {
            const int count = m_dataSet->recordCount();
            m_rows.reserve(count);
            for (int r = 0; r < count; ++r)
                m_rows.append(takeRow(r));
            m_currentRow = m_dataSet->currentRow();
        }
    }
    endResetModel();
    // Sent after the reset has ended, so listeners can already read the new rows. A reload that
    // goes from row 3 to row 3 sends nothing.
    if (m_currentRow != oldCurrent)
        Q_EMIT currentRowChanged(m_currentRow);
}
