#include "reportui/ReportColumnsModel.h"

using namespace Qt::Literals::StringLiterals;

ReportColumnsModel::ReportColumnsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportColumnsModel::setColumns(const QList<ReportColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void ReportColumnsModel::addColumn(const ReportColumn& column)
{
    beginInsertRows(QModelIndex(), int(m_columns.size()), int(m_columns.size()));
    m_columns.append(column);
    endInsertRows();
    Q_EMIT columnsEdited();
}

void ReportColumnsModel::removeColumn(int row)
{
    if (row < 0 || row >= m_columns.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_columns.removeAt(row);
    endRemoveRows();
    Q_EMIT columnsEdited();
}

void ReportColumnsModel::moveColumn(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || row >= m_columns.size() || to < 0 || to >= m_columns.size() || delta == 0)
        return;
    // Qt counts the destination before the move for a move down.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), delta > 0 ? to + 1 : to);
    m_columns.move(row, to);
    endMoveRows();
    Q_EMIT columnsEdited();
}

QStringList ReportColumnsModel::alignmentTexts()
{
    return {u"Esquerda"_s, u"Centro"_s, u"Direita"_s};
}

QString ReportColumnsModel::alignmentText(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return alignmentTexts()[2];
    if (alignment & Qt::AlignHCenter)
        return alignmentTexts()[1];
    return alignmentTexts()[0];
}

int ReportColumnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int ReportColumnsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReportColumnsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const ReportColumn& c = m_columns.at(index.row());
    switch (index.column()) {
    case Field:
        return c.field;
    case Caption:
        return c.caption;
    case Width:
        return c.width;
    case Alignment:
        return alignmentText(c.alignment);
    }
    return {};
}

bool ReportColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    ReportColumn& c = m_columns[index.row()];
    switch (index.column()) {
    case Caption:
        c.caption = value.toString();
        break;
    case Width: {
        bool ok = false;
        const double w = value.toDouble(&ok);
        if (!ok || w <= 0)
            return false;
        c.width = w;
        break;
    }
    case Alignment: {
        const qsizetype i = alignmentTexts().indexOf(value.toString());
        if (i < 0)
            return false;
        c.alignment = i == 0 ? Qt::AlignLeft : (i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        break;
    }
    default:
        return false;
    }
    Q_EMIT dataChanged(index, index);
    Q_EMIT columnsEdited();
    return true;
}

Qt::ItemFlags ReportColumnsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == Field ? base : base | Qt::ItemIsEditable;
}

QVariant ReportColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList captions{u"Campo"_s, u"Título"_s, u"Largura (mm)"_s, u"Alinhamento"_s};
    return captions.value(section);
}
