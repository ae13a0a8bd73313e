#include "widgets/WidgetImages.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

QPixmap WidgetImages::calendarGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 12, 12);
    p.fillRect(4, 2, 11, 3, QColor(128, 128, 128));
    QFont f(u"Sans Serif"_s);
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(128, 0, 0));
    p.drawText(QRect(4, 5, 11, 8), Qt::AlignCenter, u"12"_s);
    // The arrow at the lower left.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPoint arrow[] = {QPoint(0, 11), QPoint(6, 11), QPoint(3, 15)};
    p.drawPolygon(arrow, 3);
    return QPixmap::fromImage(img);
}

namespace {
void drawHand(QPainter& p, int x, bool enabled)
{
    const QColor outline = enabled ? QColor(0, 0, 0) : QColor(128, 128, 128);
    p.setPen(outline);
    // Cuff, then the hand pointing right with its index finger.
    p.setBrush(enabled ? QColor(0, 255, 255) : Qt::NoBrush);
    p.drawRect(x + 0, 5, 3, 7);
    p.setBrush(enabled ? QColor(255, 255, 0) : Qt::NoBrush);
    p.drawRect(x + 3, 6, 5, 6);
    p.drawRect(x + 8, 6, 4, 2);
    // The dotted upright line with its red dot.
    for (int y = 1; y < 15; y += 2)
        p.drawPoint(x + 14, y);
    p.setPen(enabled ? QColor(255, 0, 0) : outline);
    p.drawPoint(x + 13, 7);
    p.drawPoint(x + 13, 8);
}
} // namespace

QPixmap WidgetImages::pesquisaGlyph()
{
    QImage img(32, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawHand(p, 0, true);
    drawHand(p, 16, false);
    return QPixmap::fromImage(img);
}

QSize WidgetImages::aviFrameSize()
{
    return QSize(272, 60);
}

int WidgetImages::aviFrameCount()
{
    return 35;
}

QImage WidgetImages::aviFrame(bool toBin, int frame)
{
    const QSize size = aviFrameSize();
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor folder(255, 204, 0);
    auto drawFolder = [&](int x) {
        p.setPen(QColor(128, 96, 0));
        p.setBrush(folder);
        p.drawRect(x, 24, 44, 30);
        p.drawRect(x, 18, 16, 6);
    };
    drawFolder(10);
    if (toBin) {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(size.width() - 50, 18, 36, 36);
    } else {
        drawFolder(size.width() - 54);
    }
    // The sheet flies on an arc between the two, one step per frame.
    const double t = double(frame % aviFrameCount()) / (aviFrameCount() - 1);
    const double x0 = 40, x1 = size.width() - 44;
    const double x = x0 + (x1 - x0) * t;
    const double y = 30 - 26 * 4 * t * (1 - t);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x - 6, y - 8, 12, 16));
    p.setPen(QColor(0, 0, 128));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(x - 4, y - 4 + 4 * i), QPointF(x + 4, y - 4 + 4 * i));
    return img;
}

QIcon WidgetImages::iconFromGlyph(const QPixmap& glyph)
{
    if (glyph.isNull())
        return QIcon();
    const int h = glyph.height();
    const int looks = h > 0 && glyph.width() % h == 0 ? glyph.width() / h : 1;
    if (looks < 2)
        return QIcon(glyph);
    QIcon icon;
    icon.addPixmap(glyph.copy(0, 0, h, h), QIcon::Normal);
    icon.addPixmap(glyph.copy(h, 0, h, h), QIcon::Disabled);
    return icon;
}

namespace {
QImage blankGlyph()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}
} // namespace

QPixmap WidgetImages::printGlyph()
{
    QImage img = blankGlyph();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 6); // the sheet going in
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 6, 14, 6); // the printer's body
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 8, 5); // the printed sheet
    p.setPen(QColor(0, 128, 0));
    p.drawPoint(13, 8);
    return QPixmap::fromImage(img);
}

QPixmap WidgetImages::previewGlyph()
{
    QImage img = blankGlyph();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(1, 0, 10, 13); // the page
    p.setPen(QColor(128, 128, 128));
    for (int y = 3; y < 12; y += 2)
        p.drawLine(3, y, 8, y);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(QPointF(9.5, 8.5), 3.5, 3.5); // the lens
    p.setPen(QPen(QColor(128, 64, 0), 2));
    p.drawLine(QPointF(12, 11), QPointF(15, 14));
    return QPixmap::fromImage(img);
}

QPixmap WidgetImages::saveGlyph()
{
    QImage img = blankGlyph();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(1, 1, 13, 13); // the disk
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5); // its label
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(4, 9, 7, 5); // its shutter
    return QPixmap::fromImage(img);
}

QPixmap WidgetImages::editGlyph()
{
    QImage img = blankGlyph();
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 10, 13); // the page
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 120, 0), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(14, 2), QPointF(6, 11)); // the pencil
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(6, 11), QPointF(5, 13));
    return QPixmap::fromImage(img);
}
