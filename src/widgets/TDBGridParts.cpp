/*
 * Supplies the title model, the title row and the cell painter for TDBGrid. All three read the
 * grid's column list at call time, so a new list needs no copying here. The proxy answers for
 * titles and lets the data through unchanged. The header turns a press and release into the grid's
 * titleReleased, and the delegate works out a cell's state for OnDrawColumnCell or paints the
 * value itself.
 */
#include "widgets/TDBGridParts.h"

#include "widgets/TDBGrid.h"

#include <QMouseEvent>
#include <QPainter>

TDBGridTitles::TDBGridTitles(TDBGrid* grid) : QIdentityProxyModel(grid), m_grid(grid) {}

QVariant TDBGridTitles::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_grid->Columns().size()) {
        const TDBGrid::TColumn& column = m_grid->column(section);
        if (role == Qt::DisplayRole)
            return column.Title;
        if (role == Qt::FontRole)
            return column.TitleFont;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

TDBGridHeader::TDBGridHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(false); // clicks are the grid's title clicks, not column selection
    setSectionsMovable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    // Lets a very narrow column keep its set width; the style's own minimum would widen it.
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex >= 0 && logicalIndex < m_grid->Columns().size())
        painter->setFont(m_grid->column(logicalIndex).TitleFont);
    QHeaderView::paintSection(painter, rect, logicalIndex);
}

void TDBGridHeader::mousePressEvent(QMouseEvent* event)
{
    // Another button, or a press beyond the last title, stores -1, and the release that follows is
    // ignored.
    m_pressed =
        event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    event->accept();
}

void TDBGridHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press; without this the second release would
    // find -1 and be dropped.
    mousePressEvent(event);
}

void TDBGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void TDBGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0)
        m_grid->titleReleased(section);
}

TDBGridDelegate::TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The bound model may have more columns than the grid's list, and column() has no entry for
    // those.
    if (index.column() >= m_grid->Columns().size())
        return;
    TDBGrid::TGridDrawState state;
    if (index == m_grid->currentIndex()) {
        state |= TDBGrid::gdSelected;
        if (m_grid->hasFocus())
            state |= TDBGrid::gdFocused;
    }
    const QPalette& palette = m_grid->palette();
    TCanvas canvas(*painter, option.rect, m_grid->font(), palette.color(QPalette::Text));
    canvas.BrushColor = palette.color(QPalette::Base);
    // A handler paints the whole cell: no background, value or highlight is drawn for it, so it
    // must read the state to mark the current cell.
    if (m_grid->OnDrawColumnCell) {
        m_grid->OnDrawColumnCell(canvas, option.rect, index.row(), m_grid->column(index.column()),
                                 state);
        return;
    }
    // Without a handler: the value on the grid's colours, the current cell highlighted.
    if (state & TDBGrid::gdSelected) {
        canvas.BrushColor = palette.color(QPalette::Highlight);
        canvas.FontColor = palette.color(QPalette::HighlightedText);
    }
    canvas.FillRect(option.rect);
    canvas.TextOut(option.rect.left() + 2, option.rect.top() + 2, index.data().toString());
}
