#pragma once

#include "dataset/ClientDataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

// The data source of a screen (dts...): a table model over a client dataset for views and
// grids, with a column list (field, title, alignment).
//
// It follows the dataset's notices (rowsReset, rowChanged, currentChanged) and serves what
// it shows from a snapshot of the visible rows taken at each notice. While the dataset's
// controls are disabled no notice comes, and the snapshot keeps the rows as they were: a
// view that repaints in the middle of a generation run shows the list unchanged. Detached
// (setDataSet(nullptr), or the dataset destroyed) it has no rows.
class TDataSource : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title; // empty: the field name
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    // The raw value of a cell (the display role gives the field's display text).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TDataSource(QObject* parent = nullptr);
    explicit TDataSource(ClientDataset* dataSet, QObject* parent = nullptr);

    void setDataSet(ClientDataset* dataSet);
    ClientDataset* DataSet() const { return m_dataSet; }

    // Without a column list every field of the dataset is a column, titled with its name.
    void setColumns(const QList<Column>& columns);
    QList<Column> columns() const;
    int columnOfField(const QString& field) const; // -1 when the field is no column

    // The snapshot's current row (0-based, -1 for none) and any field of a snapshot row,
    // shown or not (e.g. a flag that decides how a row is drawn).
    int currentRow() const { return m_currentRow; }
    QVariant fieldValue(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The dataset's current record moved (0-based row, -1 for none).
    void currentRowChanged(int row);

private:
    struct Row
    {
        QVariantList values; // every field, in dataset order
        QStringList texts;   // the columns' display texts
    };

    void onRowsReset();
    void onRowChanged(int row);
    void onCurrentChanged(int row);
    Row takeRow(int row) const;
    void retake();
    QList<Column> effectiveColumns() const;

    QPointer<ClientDataset> m_dataSet;
    QList<Column> m_columns;   // as set
    QList<Column> m_shown;     // as shown in the snapshot
    QList<int> m_shownIndexes; // field index of each shown column
    QStringList m_fieldNames;  // every field of the snapshot, upper case
    QList<Row> m_rows;
    int m_currentRow = -1;
    QList<QMetaObject::Connection> m_connections;
};

// The adapter is a Qt model; the name under which model code knows it.
using DatasetModel = TDataSource;
