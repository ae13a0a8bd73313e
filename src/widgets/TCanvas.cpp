#include "widgets/TCanvas.h"

#include <QPainter>

TCanvas::TCanvas(QPainter& painter, const QRect& clip, const QFont& font, const QColor& fontColor)
    : FontColor(fontColor), Font(font), m_painter(painter), m_clip(clip)
{
    m_painter.save();
    m_painter.setClipRect(m_clip, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

TCanvas::~TCanvas()
{
    m_painter.restore();
}

void TCanvas::FillRect(const QRect& rect)
{
    m_painter.fillRect(rect, BrushColor);
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    m_painter.setFont(Font);
    m_painter.setPen(FontColor);
    const QRect box(x, y, m_clip.right() - x + 1, m_clip.bottom() - y + 1);
    m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TCanvas::DrawFocusRect(const QRect& rect)
{
    m_painter.save();
    QPen pen(Qt::white);
    pen.setWidth(0);
    pen.setDashPattern({1.0, 1.0});
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter.drawRect(rect.adjusted(0, 0, -1, -1));
    m_painter.restore();
}

void TCanvas::DrawTransparent(int x, int y, const QImage& image, const QColor& transparent)
{
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = transparent.rgb();
    const QRgb fill = BrushColor.rgb();
    for (int row = 0; row < copy.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(row));
        for (int col = 0; col < copy.width(); ++col)
            if ((line[col] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[col] = fill;
    }
    m_painter.drawImage(QPoint(x, y), copy);
}
