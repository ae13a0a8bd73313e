#include "widgets/TDBGrid.h"

#include "widgets/TDBGridParts.h"

#include "dataset/ClientDataset.h"
#include "widgets/TDataSource.h"

#include <QKeyEvent>
#include <QMouseEvent>

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    m_titles = new TDBGridTitles(this);
    m_header = new TDBGridHeader(this);
    setHorizontalHeader(m_header);
    setItemDelegate(new TDBGridDelegate(this));
    setModel(m_titles);
    // A reset of the rows gives the title row default sections: put the widths back.
    connect(m_titles, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentCellChanged(current); });

    verticalHeader()->hide(); // no row indicator column
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setDragEnabled(false);
    setAutoScroll(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setColumns(const QList<TColumn>& columns)
{
    m_columns = columns;
    applyColumns();
}

void TDBGrid::setDataSource(TDataSource* dataSource)
{
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_dataSource = dataSource;
    m_titles->setSourceModel(dataSource);
    if (dataSource) {
        m_sourceConnections << connect(dataSource, &TDataSource::currentRowChanged, this,
                                       [this](int row) { followDataSource(row); })
                            << connect(dataSource, &QAbstractItemModel::modelReset, this,
                                       [this] { followDataSource(m_dataSource->currentRow()); })
                            << connect(dataSource, &QObject::destroyed, this,
                                       [this] { m_dataSource = nullptr; });
    }
    applyColumns();
    followDataSource(dataSource ? dataSource->currentRow() : -1);
}

QString TDBGrid::FieldValue(int row, const QString& fieldName) const
{
    return m_dataSource ? m_dataSource->fieldValue(row, fieldName).toString() : QString();
}

void TDBGrid::Refresh()
{
    viewport()->update();
}

int TDBGrid::SelectedIndex() const
{
    const int col = currentIndex().column();
    return col >= 0 && col < m_columns.size() ? col : 0;
}

const TDBGrid::TColumn& TDBGrid::SelectedField() const
{
    return m_columns.at(SelectedIndex());
}

QString TDBGrid::SelectedFieldName() const
{
    return m_columns.isEmpty() ? QString() : SelectedField().FieldName;
}

void TDBGrid::titleReleased(int section)
{
    if (section >= 0 && section < m_columns.size() && OnTitleClick)
        OnTitleClick(m_columns.at(section));
}

void TDBGrid::followDataSource(int row)
{
    // The dataset's current record is the grid's current row; the column stays.
    if (row < 0 || row >= m_titles->rowCount() || m_columns.isEmpty()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const QModelIndex target = m_titles->index(row, qBound(0, m_column, int(m_columns.size()) - 1));
    if (target != currentIndex())
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::currentCellChanged(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    m_column = current.column();
    // The grid's current row becomes the dataset's current record, except while the dataset
    // keeps its viewers waiting (a generation run): the rows shown are then a snapshot.
    ClientDataset* dataSet = m_dataSource ? m_dataSource->DataSet() : nullptr;
    if (dataSet && !dataSet->controlsDisabled() && dataSet->currentRow() != current.row())
        dataSet->setCurrentRow(current.row());
}

void TDBGrid::applyColumns()
{
    // The data source's columns beyond the grid's own stay hidden.
    const int modelColumns = m_titles->columnCount();
    for (int i = 0; i < modelColumns; ++i) {
        setColumnHidden(i, i >= m_columns.size());
        // A column's width is that of its cell; the grid line comes on top of it.
        if (i < m_columns.size())
            m_header->resizeSection(i, m_columns.at(i).Width + 1);
    }
    const int rowHeight = fontMetrics().height() + 3 + 1;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    m_header->setFixedHeight(rowHeight);
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // The key handler sees every key first; it may clear the key to swallow it.
    int key = event->key();
    if (OnKeyDown)
        OnKeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Space) {
        // The cells can't be edited: Space means nothing more to the grid itself.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int columns = qMin<int>(m_columns.size(), m_titles->columnCount());
    const int rows = m_titles->rowCount();
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && columns > 0 && rows > 0) {
        // Tab and Shift+Tab walk the cells row by row; at either end the focus moves on.
        if (!current.isValid())
            return m_titles->index(0, 0);
        int row = current.row();
        int col = current.column() + (cursorAction == MoveNext ? 1 : -1);
        if (col >= columns) {
            col = 0;
            ++row;
        } else if (col < 0) {
            col = columns - 1;
            --row;
        }
        if (row < 0 || row >= rows)
            return QModelIndex();
        return m_titles->index(row, col);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    m_pressed =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click counts as a press: its release clicks the cell again.
    QTableView::mouseDoubleClickEvent(event);
    m_pressed =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressedHere = m_pressed.isValid();
    m_pressed = QModelIndex();
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressedHere)
        return;
    // Released over a data cell: a cell click, reported with the current cell's column.
    if (indexAt(event->position().toPoint()).isValid() && OnCellClick && !m_columns.isEmpty())
        OnCellClick(SelectedField());
}
