#pragma once

#include "report/ReportDefinition.h"

#include <QAbstractTableModel>

// The fixed columns of a definition as an editable table for the designer: which fields
// print, in which order, with caption, width and alignment.
class ReportColumnsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Field, Caption, Width, Alignment, ColumnCount };

    explicit ReportColumnsModel(QObject* parent = nullptr);

    void setColumns(const QList<ReportColumn>& columns);
    const QList<ReportColumn>& columns() const { return m_columns; }

    void addColumn(const ReportColumn& column);
    void removeColumn(int row);
    void moveColumn(int row, int delta); // -1 up, +1 down

    static QString alignmentText(Qt::Alignment alignment);
    static QStringList alignmentTexts(); // "Esquerda", "Centro", "Direita"

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void columnsEdited();

private:
    QList<ReportColumn> m_columns;
};
