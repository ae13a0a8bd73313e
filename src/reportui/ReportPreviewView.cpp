#include "reportui/ReportPreviewView.h"

#include "report/ReportPageFeed.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int gap = 16;              // around and between the pages, in pixels
constexpr int overviewColumns = 4;   // pages a row in the overview
const QColor desk(0x80, 0x80, 0x80); // what the pages lie on
// The zoom steps of "Ampliar" and "Reduzir", in percent.
constexpr double zoomSteps[] = {10, 25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};
} // namespace

ReportPreviewView::ReportPreviewView(const ReportPageFeed& feed, QWidget* parent)
    : QAbstractScrollArea(parent), m_feed(feed), m_images(feed)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    m_dpi = logicalDpiX();
    m_images.setDpi(m_dpi, devicePixelRatioF());
    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(0);
    connect(&m_prefetch, &QTimer::timeout, this, &ReportPreviewView::drawNeighbour);
}

void ReportPreviewView::setPages(Pages pages)
{
    if (pages == m_pages)
        return;
    const int current = m_current;
    m_pages = pages;
    // A new arrangement starts fitted: one whole page, or the row of pages across the width.
    m_fit = pages == Pages::Single ? Fit::Page : Fit::Width;
    applyZoom(fittedDpi(), false);
    showPage(current);
}

void ReportPreviewView::setFit(Fit fit)
{
    m_fit = fit;
    if (fit != Fit::None)
        applyZoom(fittedDpi(), true);
}

double ReportPreviewView::zoom() const
{
    return m_dpi * 100.0 / logicalDpiX();
}

void ReportPreviewView::setZoom(double percent)
{
    m_fit = Fit::None;
    percent = std::clamp(percent, minZoom, maxZoom);
    applyZoom(std::max(1, int(std::lround(percent * logicalDpiX() / 100.0))), true);
}

void ReportPreviewView::zoomIn()
{
    const double now = zoom();
    for (double step : zoomSteps)
        if (step > now + 0.5) {
            setZoom(step);
            return;
        }
    setZoom(maxZoom);
}

void ReportPreviewView::zoomOut()
{
    const double now = zoom();
    for (auto it = std::rbegin(zoomSteps); it != std::rend(zoomSteps); ++it)
        if (*it < now - 0.5) {
            setZoom(*it);
            return;
        }
    setZoom(minZoom);
}

int ReportPreviewView::pageCount() const
{
    const int count = m_feed.count();
    return count >= 0 ? count : std::max(1, m_feed.ready());
}

int ReportPreviewView::currentPage() const
{
    return m_current;
}

int ReportPreviewView::columns() const
{
    switch (m_pages) {
    case Pages::Single:
        return 1;
    case Pages::Facing:
        return 2;
    case Pages::Overview:
        return overviewColumns;
    }
    return 1;
}

int ReportPreviewView::dpi() const
{
    return m_dpi;
}

int ReportPreviewView::fittedDpi() const
{
    const QSizeF points = m_feed.pageSetup().pageSizePoints;
    const int cols = columns();
    const double width = double(viewport()->width() - (cols + 1) * gap) / cols;
    double fitted = width * 72.0 / points.width();
    if (m_fit == Fit::Page)
        fitted = std::min(fitted, double(viewport()->height() - 2 * gap) * 72.0 / points.height());
    const double screen = logicalDpiX();
    return int(std::clamp(std::floor(fitted), std::ceil(minZoom * screen / 100),
                          std::floor(maxZoom * screen / 100)));
}

QRect ReportPreviewView::pageRect(int index) const
{
    const QSize page = m_images.pageSize(m_dpi);
    const int cols = columns();
    const int contentWidth = cols * page.width() + (cols + 1) * gap;
    const int left = std::max(0, (viewport()->width() - contentWidth) / 2);
    const int row = index / cols;
    const int col = index % cols;
    return QRect(left + gap + col * (page.width() + gap), gap + row * (page.height() + gap),
                 page.width(), page.height());
}

void ReportPreviewView::updateGeometry()
{
    const QSize page = m_images.pageSize(m_dpi);
    const int cols = columns();
    const int rows = (pageCount() + cols - 1) / cols;
    const int contentWidth = cols * page.width() + (cols + 1) * gap;
    const int contentHeight = rows * (page.height() + gap) + gap;
    // A range that shrinks moves the view, which does not make another page the current one.
    const bool showing = std::exchange(m_showing, true);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(40);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    m_showing = showing;
}

void ReportPreviewView::applyZoom(int dpi, bool keepPage)
{
    // The place in the current page stays where it was on the screen.
    const QRect before = pageRect(m_current);
    const double within =
        double(verticalScrollBar()->value() - before.top()) / std::max(1, before.height() + gap);
    const bool changed = dpi != m_dpi;
    m_dpi = dpi;
    m_images.setDpi(dpi, devicePixelRatioF());
    updateGeometry();
    if (keepPage) {
        const QRect after = pageRect(m_current);
        const bool showing = std::exchange(m_showing, true);
        verticalScrollBar()->setValue(after.top() + int(within * (after.height() + gap)));
        m_showing = showing;
    }
    viewport()->update();
    if (changed)
        Q_EMIT zoomChanged(zoom());
}

void ReportPreviewView::showPage(int index)
{
    updateGeometry(); // pages laid out since the last notice count too
    index = std::clamp(index, 0, pageCount() - 1);
    const bool changed = index != m_current;
    m_current = index;
    // The page asked for is the current one even where the view cannot scroll it to the top
    // (the last ones).
    m_showing = true;
    verticalScrollBar()->setValue(pageRect(index).top() - gap);
    if (columns() > 1)
        horizontalScrollBar()->setValue(0);
    else
        horizontalScrollBar()->setValue(pageRect(index).left() - gap);
    m_showing = false;
    viewport()->update();
    if (changed)
        Q_EMIT currentPageChanged(index);
}

std::pair<int, int> ReportPreviewView::visibleRange() const
{
    const int rowHeight = m_images.pageSize(m_dpi).height() + gap;
    const int cols = columns();
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, (top - gap) / rowHeight);
    const int lastRow = (top + viewport()->height()) / rowHeight;
    const int last = std::min(pageCount() - 1, (lastRow + 1) * cols - 1);
    return {firstRow * cols, last};
}

void ReportPreviewView::noteCurrentPage()
{
    // The page under the upper quarter of the view, unless the current one is on that row
    // (next and previous in an overview move along the row).
    const int rowHeight = m_images.pageSize(m_dpi).height() + gap;
    const int probe = verticalScrollBar()->value() + viewport()->height() / 4;
    const int row = std::max(0, probe - gap / 2) / rowHeight;
    const int cols = columns();
    if (m_current / cols == row)
        return;
    const int page = std::min(pageCount() - 1, row * cols);
    if (page != m_current) {
        m_current = page;
        Q_EMIT currentPageChanged(page);
    }
}

void ReportPreviewView::pagesAdded()
{
    updateGeometry();
    const auto [first, last] = visibleRange();
    const int ready = m_feed.ready();
    // A blank sheet in view has been laid out meanwhile.
    for (int i = first; i <= last; ++i)
        if (i < ready && !m_images.has(i)) {
            viewport()->update();
            break;
        }
}

void ReportPreviewView::counted()
{
    m_images.clear();
    updateGeometry();
    viewport()->update();
}

void ReportPreviewView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), desk);
    const auto [first, last] = visibleRange();
    const int ready = m_feed.ready();
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_onSurface.clear();
    for (int i = first; i <= last; ++i) {
        const QRect r = pageRect(i).translated(-scroll);
        if (!r.intersects(event->rect()))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50)); // its shadow
        if (i < ready) {
            painter.drawImage(r.topLeft(), m_images.image(i));
            m_onSurface.append(i);
        } else
            painter.fillRect(r, Qt::white); // not laid out yet
    }
    painter.end();
    // The visible pages and a row on either side stay drawn.
    const int cols = columns();
    m_images.keepOnly(first - cols, last + cols);
    for (int i : std::as_const(m_onSurface))
        Q_EMIT pageDrawn(i);
    m_prefetch.start();
}

void ReportPreviewView::drawNeighbour()
{
    // One page at a time, between events: the next row first (where a reader goes on).
    const auto [first, last] = visibleRange();
    const int cols = columns();
    const int ready = m_feed.ready();
    for (int i : {last + 1, first - 1})
        for (int k = 0; k < cols; ++k) {
            const int page = i > last ? i + k : i - k;
            if (page >= 0 && page < ready && !m_images.has(page)) {
                m_images.image(page);
                m_prefetch.start();
                return;
            }
        }
}

void ReportPreviewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit != Fit::None)
        applyZoom(fittedDpi(), true);
    else
        updateGeometry();
}

void ReportPreviewView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_showing)
        noteCurrentPage();
}

void ReportPreviewView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
