#include "host/report/ReportPainter.h"

#include "host/HostError.h"
#include "host/report/ReportTextMeasure.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <array>

using namespace Qt::Literals::StringLiterals;

void ReportPainter::paint(const ReportDocument& document, QPagedPaintDevice& device, int fromPage,
                          int toPage)
{
    device.setPageLayout(
        QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0)));
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last =
        toPage > 0 ? std::min(toPage, document.pageCount()) - 1 : document.pageCount() - 1;
    QPainter painter;
    if (!painter.begin(&device))
        throw HostError(u"Não foi possível iniciar a impressão do relatório."_s);
    for (int page = first; page <= last; ++page) {
        if (page > first && !device.newPage())
            throw HostError(u"Não foi possível começar uma nova página do relatório."_s);
        paintPage(document, page, painter);
    }
    if (!painter.end())
        throw HostError(u"Não foi possível concluir a impressão do relatório."_s);
}

void ReportPainter::paintPage(const ReportDocument& document, int page, QPainter& painter)
{
    // Items are in points; the device counts its own dots. Fonts keep their point sizes,
    // which the painter resolves against the device itself.
    const double sx = painter.device()->logicalDpiX() / 72.0;
    const double sy = painter.device()->logicalDpiY() / 72.0;
    std::array<QFont, 5> fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        fonts[i] = ReportTextMeasure::font(document.fonts, ReportFontRole(i));
    QPen pen(QColor(60, 60, 60));
    pen.setWidthF(0.4 * sx);
    painter.setPen(Qt::black);
    int currentFont = -1;
    double ascent = 0;
    double height = 0;
    for (const ReportItem& item : document.pages.at(page).items) {
        const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx,
                       item.rect.height() * sy);
        if (item.kind == ReportItem::Line) {
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.setPen(Qt::black);
            continue;
        }
        if (int(item.font) != currentFont) {
            currentFont = int(item.font);
            painter.setFont(fonts[size_t(currentFont)]);
            const QFontMetricsF metrics(painter.font(), painter.device());
            ascent = metrics.ascent();
            height = metrics.height();
        }
        // Texts are single lines already placed by the layout: drawing at a baseline spares
        // the painter its own text layout, which would dominate the time of a long plan.
        double x = r.left();
        if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double w =
                QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(item.text);
            x = (item.alignment & Qt::AlignRight) ? r.right() - w : r.left() + (r.width() - w) / 2;
        }
        painter.drawText(QPointF(x, r.top() + (r.height() - height) / 2 + ascent), item.text);
    }
}
