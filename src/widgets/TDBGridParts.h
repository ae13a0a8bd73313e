#pragma once

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyledItemDelegate>

class TDBGrid;

// The grid's own titles over the bound model: the caption and the font of each column of the
// grid, whatever the model says of its columns.
class TDBGridTitles : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit TDBGridTitles(TDBGrid* grid);
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TDBGrid* m_grid;
};

// The title row: each title in its column's font; a left-button release over the title on
// which the button went down is a title click. Titles neither size, move nor select columns.
class TDBGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TDBGridHeader(TDBGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TDBGrid* m_grid;
    int m_pressed = -1;
};

// Hands the painting of every data cell to the grid's draw handler.
class TDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TDBGridDelegate(TDBGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TDBGrid* m_grid;
};
