#pragma once

#include "report/ReportDocument.h"

#include <QImage>
#include <QMap>

class ReportPageFeed;

// The drawn pages of a preview at its current zoom: each page is drawn from the feed when it
// is first looked at and kept while it is visible or next to a visible one, so memory stays
// a few pages whatever the length of the plan. A new zoom, or the page count arriving (it is
// printed in every header), starts the drawings afresh.
class ReportPageImages
{
public:
    explicit ReportPageImages(const ReportPageFeed& feed) : m_feed(feed) {}

    // The size of a drawn page at `dpi`, in the view's pixels.
    QSize pageSize(double dpi) const;
    // `ratio`: device pixels per view pixel (2 on a high-density screen), which the sheets
    // are drawn at so that their texts stay sharp.
    void setDpi(double dpi, double ratio = 1);
    double dpi() const { return m_dpi; }
    void clear() { m_images.clear(); }

    bool has(int index) const { return m_images.contains(index); }
    // Page `index` (0-based, laid out already), drawn now if it is not kept.
    const QImage& image(int index);
    // Keeps only the pages in [first, last].
    void keepOnly(int first, int last);
    int kept() const { return int(m_images.size()); }

private:
    const ReportPageFeed& m_feed;
    double m_dpi = 96;
    double m_ratio = 1;
    QMap<int, QImage> m_images;
};
