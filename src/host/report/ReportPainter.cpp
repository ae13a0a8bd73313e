#include "host/report/ReportPainter.h"

#include "host/HostError.h"
#include "host/report/ReportTextMeasure.h"

#include <QPagedPaintDevice>

using namespace Qt::Literals::StringLiterals;

ReportPainter::ReportPainter(const ReportPageSetup& setup, QPagedPaintDevice& device)
    : m_device(device)
{
    device.setPageLayout(QPageLayout(setup.pageSize, setup.orientation, QMarginsF(0, 0, 0, 0)));
    if (!m_painter.begin(&device))
        throw HostError(u"Não foi possível iniciar a impressão do relatório."_s);
    // Items are in points; the device counts its own dots. Fonts keep their point sizes,
    // which the painter resolves against the device itself.
    m_sx = device.logicalDpiX() / 72.0;
    m_sy = device.logicalDpiY() / 72.0;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        Face& face = m_faces[i];
        face.font = ReportTextMeasure::font(setup.fonts, ReportFontRole(i));
        face.metrics.emplace(face.font, &device);
        face.ascent = face.metrics->ascent();
        face.height = face.metrics->height();
    }
    m_linePen = QPen(QColor(60, 60, 60));
    m_linePen.setWidthF(0.4 * m_sx);
}

ReportPainter::~ReportPainter()
{
    if (m_painter.isActive())
        m_painter.end();
}

void ReportPainter::paint(const ReportPage& page)
{
    if (m_pages++ > 0 && !m_device.newPage())
        throw HostError(u"Não foi possível começar uma nova página do relatório."_s);
    const double sx = m_sx;
    const double sy = m_sy;
    m_painter.setPen(Qt::black);
    int currentFont = -1;
    const Face* face = nullptr;
    for (const ReportItem& item : page.items) {
        if (item.kind != ReportItem::Text)
            continue;
        const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx,
                       item.rect.height() * sy);
        if (int(item.font) != currentFont) {
            currentFont = int(item.font);
            face = &m_faces[size_t(currentFont)];
            m_painter.setFont(face->font);
        }
        // Texts are single lines already placed by the layout: drawing at a baseline spares
        // the painter its own text layout, which would dominate the time of a long plan.
        double x = r.left();
        if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double w = face->metrics->horizontalAdvance(item.text);
            x = (item.alignment & Qt::AlignRight) ? r.right() - w : r.left() + (r.width() - w) / 2;
        }
        m_painter.drawText(QPointF(x, r.top() + (r.height() - face->height) / 2 + face->ascent),
                           item.text);
    }
    // The rules last, all under one pen: a pen change per line costs the PDF a state change.
    QList<QLineF> lines;
    for (const ReportItem& item : page.items)
        if (item.kind == ReportItem::Line)
            lines.append(QLineF(item.rect.x() * sx, item.rect.y() * sy,
                                (item.rect.x() + item.rect.width()) * sx,
                                (item.rect.y() + item.rect.height()) * sy));
    m_painter.setPen(m_linePen);
    m_painter.drawLines(lines);
}

void ReportPainter::finish()
{
    if (!m_painter.end())
        throw HostError(u"Não foi possível concluir a impressão do relatório."_s);
}

void ReportPainter::paint(const ReportDocument& document, QPagedPaintDevice& device, int fromPage,
                          int toPage)
{
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last =
        toPage > 0 ? std::min(toPage, document.pageCount()) - 1 : document.pageCount() - 1;
    ReportPainter painter(document, device);
    for (int page = first; page <= last; ++page)
        painter.paint(document.pages.at(page));
    painter.finish();
}
