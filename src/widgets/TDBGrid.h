#pragma once

#include "widgets/TCanvas.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QList>
#include <QTableView>
#include <functional>

class TDataSource;
class TDBGridHeader;
class TDBGridTitles;

// A data grid over a table model: fixed columns bound to fields of the model, owner-drawn data
// cells and the events of a data-aware grid (cell click, title click, key down ahead of the
// grid's own keys, draw cell). No editing, no row indicator, no sizing or moving of columns;
// Tab and Shift+Tab walk the cells row by row.
class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    struct TColumn
    {
        QString FieldName;
        int Width = 64;
        QString Title;
        QFont TitleFont;
    };

    enum DrawStateFlag { gdSelected = 0x1, gdFocused = 0x2 };
    Q_DECLARE_FLAGS(TGridDrawState, DrawStateFlag)

    using ColumnHandler = std::function<void(const TColumn& column)>;
    using KeyHandler = std::function<void(int& key, Qt::KeyboardModifiers shift)>;
    using DrawHandler = std::function<void(TCanvas& canvas, const QRect& rect, int row,
                                           const TColumn& column, TGridDrawState state)>;

    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void setColumns(const QList<TColumn>& columns);
    const QList<TColumn>& Columns() const { return m_columns; }
    const TColumn& column(int index) const { return m_columns.at(index); }

    // The data source whose columns are the grid's columns, in the same order. Its current
    // row is the grid's current row, both ways. Null leaves the grid empty.
    void setDataSource(TDataSource* dataSource);
    TDataSource* DataSource() const { return m_dataSource; }

    // A field of a displayed row as text, shown in a column or not.
    QString FieldValue(int row, const QString& fieldName) const;

    // Paints every cell again.
    void Refresh();

    int SelectedIndex() const; // the grid column of the current cell; 0 when there is none
    const TColumn& SelectedField() const;
    QString SelectedFieldName() const;

    ColumnHandler OnCellClick;
    ColumnHandler OnTitleClick;
    KeyHandler OnKeyDown;
    DrawHandler OnDrawColumnCell;

    // Used by the title row.
    void titleReleased(int section);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void applyColumns();
    void followDataSource(int row);
    void currentCellChanged(const QModelIndex& current);

    QList<TColumn> m_columns;
    TDataSource* m_dataSource = nullptr;
    QList<QMetaObject::Connection> m_sourceConnections;
    int m_column = 0; // the current cell's column, kept across reloads of the rows
    TDBGridTitles* m_titles = nullptr;
    TDBGridHeader* m_header = nullptr;
    QPersistentModelIndex m_pressed;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::TGridDrawState)
