#include "reportui/ReportPageImages.h"

#include "report/ReportPageFeed.h"
#include "report/ReportPainter.h"

#include <cmath>

namespace {
constexpr double metersPerInch = 0.0254;
} // namespace

QSize ReportPageImages::pageSize(double dpi) const
{
    const QSizeF points = m_feed.pageSetup().pageSizePoints;
    return QSize(std::max(1, int(std::lround(points.width() * dpi / 72.0))),
                 std::max(1, int(std::lround(points.height() * dpi / 72.0))));
}

void ReportPageImages::setDpi(double dpi, double ratio)
{
    if (dpi == m_dpi && ratio == m_ratio)
        return;
    m_dpi = dpi;
    m_ratio = ratio;
    m_images.clear();
}

const QImage& ReportPageImages::image(int index)
{
    auto it = m_images.find(index);
    if (it != m_images.end())
        return it.value();
    QImage sheet(pageSize(m_dpi * m_ratio), QImage::Format_RGB32);
    // The sheet's resolution is the zoom: the painter scales points and fonts by it.
    const int dotsPerMeter = int(std::lround(m_dpi * m_ratio / metersPerInch));
    sheet.setDotsPerMeterX(dotsPerMeter);
    sheet.setDotsPerMeterY(dotsPerMeter);
    ReportPainter::paintSheet(m_feed.pageSetup(), m_feed.page(index), sheet);
    sheet.setDevicePixelRatio(m_ratio);
    return m_images.insert(index, std::move(sheet)).value();
}

void ReportPageImages::keepOnly(int first, int last)
{
    for (auto it = m_images.begin(); it != m_images.end();)
        it = (it.key() < first || it.key() > last) ? m_images.erase(it) : std::next(it);
}
