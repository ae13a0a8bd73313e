#include "report/ReportPainter.h"

#include "base/HostError.h"
#include "report/ReportTextMeasure.h"

#include <QPagedPaintDevice>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr qsizetype shapedLimit = 50000; // texts kept per font: a bound for very varied data
} // namespace

ReportPainter::ReportPainter(const ReportPageSetup& setup, QPagedPaintDevice& device)
    : ReportPainter(setup, device, &device)
{
}

ReportPainter::ReportPainter(const ReportPageSetup& setup, QPaintDevice& device,
                             QPagedPaintDevice* paged)
    : m_device(device), m_paged(paged)
{
    if (paged)
        paged->setPageLayout(QPageLayout(setup.pageSize, setup.orientation, QMarginsF(0, 0, 0, 0)));
    if (!m_painter.begin(&device))
        throw HostError(u"Não foi possível iniciar a impressão do relatório."_s);
    // Items are in points; the device counts its own dots. Fonts keep their point sizes,
    // which the painter resolves against the device itself.
    m_sx = device.logicalDpiX() / 72.0;
    m_sy = device.logicalDpiY() / 72.0;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        Face& face = m_faces[i];
        face.font = ReportTextMeasure::font(setup.fonts, ReportFontRole(i));
        const QFontMetricsF metrics(face.font, &device);
        face.ascent = metrics.ascent();
        face.height = metrics.height();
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
    if (m_pages++ > 0 && (!m_paged || !m_paged->newPage()))
        throw HostError(u"Não foi possível começar uma nova página do relatório."_s);
    const double sx = m_sx;
    const double sy = m_sy;
    m_painter.setPen(Qt::black);
    int currentFont = -1;
    Face* face = nullptr;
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
        // Texts are single lines already placed by the layout: their glyphs go straight to
        // the device at their baseline, shaped once per distinct text rather than per item.
        const Shaped& shaped = shape(*face, item.text);
        double x = r.left();
        if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter))
            x = (item.alignment & Qt::AlignRight) ? r.right() - shaped.width
                                                  : r.left() + (r.width() - shaped.width) / 2;
        const QPointF origin(x, r.top() + (r.height() - face->height) / 2 + face->ascent -
                                    shaped.ascent);
        for (const QGlyphRun& run : shaped.runs)
            m_painter.drawGlyphRun(origin, run);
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

const ReportPainter::Shaped& ReportPainter::shape(Face& face, const QString& text)
{
    const auto it = face.shaped.constFind(text);
    if (it != face.shaped.constEnd())
        return it.value();
    if (face.shaped.size() >= shapedLimit)
        face.shaped.clear();
    // The same shaping QPainter::drawText does on this device, kept for the next time.
    QTextLayout layout(text, face.font, &m_device);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Shaped shaped;
    shaped.runs = layout.glyphRuns();
    shaped.width = line.isValid() ? line.horizontalAdvance() : 0;
    shaped.ascent = line.isValid() ? line.ascent() : 0;
    return face.shaped.insert(text, std::move(shaped)).value();
}

void ReportPainter::finish()
{
    if (!m_painter.end())
        throw HostError(u"Não foi possível concluir a impressão do relatório."_s);
}

void ReportPainter::paintSheet(const ReportPageSetup& setup, const ReportPage& page,
                               QPaintDevice& sheet)
{
    ReportPainter painter(setup, sheet, nullptr);
    painter.m_painter.fillRect(QRect(0, 0, sheet.width(), sheet.height()), Qt::white);
    painter.m_painter.setRenderHint(QPainter::Antialiasing);
    painter.m_painter.setRenderHint(QPainter::TextAntialiasing);
    painter.paint(page);
    painter.finish();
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
