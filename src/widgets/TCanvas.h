#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// The drawing surface a grid hands to its cell-drawing handler: a brush colour for fills, a
// font and font colour for text, a focus rectangle, and an image copy with one colour drawn
// transparent. Every operation stays inside the cell being painted.
class TCanvas
{
public:
    TCanvas(QPainter& painter, const QRect& clip, const QFont& font, const QColor& fontColor);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QColor BrushColor;
    QColor FontColor;
    QFont Font;

    void FillRect(const QRect& rect);
    // Writes the text with its top-left corner at (x, y).
    void TextOut(int x, int y, const QString& text);
    // A dotted outline drawn by inverting the pixels under it.
    void DrawFocusRect(const QRect& rect);
    // Copies the image unscaled with its top-left pixel at (x, y); pixels of `transparent`
    // take the brush colour instead.
    void DrawTransparent(int x, int y, const QImage& image, const QColor& transparent);

private:
    QPainter& m_painter;
    QRect m_clip;
};
