#pragma once

#include "reportui/ReportPageImages.h"

#include <QAbstractScrollArea>
#include <QTimer>

class ReportPageFeed;

// The pages of a preview on a scrolled surface: one page a row, facing pages (two a row) or an
// overview (several a row), at a zoom given as a percentage of the page's real size on the
// screen or fitted to the width or to a whole page. Pages are drawn only when they come into
// view (ReportPageImages keeps the visible ones and their neighbours); a page not yet laid
// out shows as a blank sheet until the layout reaches it. The current page is the first one
// in the upper part of the view. Ctrl+wheel zooms.
class ReportPreviewView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Pages { Single, Facing, Overview };
    enum class Fit { None, Width, Page };

    explicit ReportPreviewView(const ReportPageFeed& feed, QWidget* parent = nullptr);

    Pages pages() const { return m_pages; }
    void setPages(Pages pages);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    // The zoom in percent of the page's size on this screen (100: a ruler on the screen
    // measures the sheet's own centimetres).
    double zoom() const;
    void setZoom(double percent); // ends a fit
    void zoomIn();
    void zoomOut();

    int pageCount() const;   // known, else laid out so far
    int currentPage() const; // 0-based
    void showPage(int index);
    // The pages drawn on the surface by the last paint, and those kept drawn.
    const QList<int>& pagesOnSurface() const { return m_onSurface; }
    int pagesKept() const { return m_images.kept(); }

    static constexpr double minZoom = 10;
    static constexpr double maxZoom = 400;

Q_SIGNALS:
    void currentPageChanged(int index);
    void zoomChanged(double percent);
    void pageDrawn(int index); // page `index` has just been drawn on the surface

public Q_SLOTS:
    void pagesAdded();
    void counted(); // the count is printed in the headers: every page is drawn afresh

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int columns() const;
    int dpi() const; // the zoom as the sheets' resolution
    int fittedDpi() const;
    QRect pageRect(int index) const; // in content coordinates
    void updateGeometry();
    void applyZoom(int dpi, bool keepPage);
    std::pair<int, int> visibleRange() const; // [first, last] pages in view, or {0, -1}
    void noteCurrentPage();
    void drawNeighbour(); // draws the next missing neighbour of the visible pages

    const ReportPageFeed& m_feed;
    ReportPageImages m_images;
    Pages m_pages = Pages::Single;
    Fit m_fit = Fit::Width;
    int m_dpi = 96;
    int m_current = 0;
    bool m_showing = false; // showPage scrolls: the scroll does not choose the current page
    QList<int> m_onSurface;
    QTimer m_prefetch;
};
