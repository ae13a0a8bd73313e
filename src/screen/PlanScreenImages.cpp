#include "screen/PlanScreenImages.h"

#include <QPainter>
#include <array>

namespace {

const QRgb kOlive = qRgb(128, 128, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kGrey = qRgb(128, 128, 128);

// The check mark, the same pixels in the enabled (black) and disabled (grey) image.
constexpr std::array<std::pair<int, int>, 21> kMark = {{
    {10, 4}, {9, 5}, {10, 5}, {4, 6}, {8, 6}, {9, 6}, {10, 6}, {4, 7}, {5, 7}, {7, 7},  {8, 7},
    {9, 7},  {4, 8}, {5, 8},  {6, 8}, {7, 8}, {8, 8}, {5, 9},  {6, 9}, {7, 9}, {6, 10},
}};

} // namespace

QImage PlanScreenImages::checkImage(Check kind)
{
    const bool disabled = kind == Check::DesCheck || kind == Check::DesUnCheck;
    const bool marked = kind == Check::Check || kind == Check::DesCheck;

    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(kOlive);
    for (int x = 2; x <= 11; ++x)
        image.setPixel(x, 2, kBlack);
    for (int y = 3; y <= 11; ++y)
        image.setPixel(2, y, kBlack);
    for (int y = 3; y <= 11; ++y)
        for (int x = 3; x <= 11; ++x)
            image.setPixel(x, y, disabled ? kSilver : kWhite);
    for (int y = 1; y <= 13; ++y)
        image.setPixel(13, y, kSilver);
    for (int x = 1; x <= 12; ++x)
        image.setPixel(x, 13, kSilver);
    if (marked)
        for (const auto& [x, y] : kMark)
            image.setPixel(x, y, disabled ? kGrey : kBlack);
    return image;
}

QPixmap PlanScreenImages::cancelGlyph()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // dark red shade below and right, red cross on top
    p.setPen(QPen(QColor(128, 0, 0), 3));
    p.drawLine(4, 4, 13, 13);
    p.drawLine(13, 4, 4, 13);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    p.end();
    return QPixmap::fromImage(image);
}
