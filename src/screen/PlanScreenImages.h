#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

// The pictures of the plan screen, drawn in code. The four check images of the company grid
// are fixed pixel by pixel (16 x 16, olive drawn transparent); the glyph of "Cancelar" is a
// same-size equivalent (the lookup button and the date entry use the host's own pictures).
class PlanScreenImages
{
public:
    enum class Check { Check, Uncheck, DesCheck, DesUnCheck };

    // Olive: the colour that the grid's painting treats as transparent.
    static QColor transparentColor() { return QColor(128, 128, 0); }

    static QImage checkImage(Check kind); // 16 x 16, RGB32

    static QPixmap cancelGlyph(); // 16 x 16: a red cross shaded in dark red, on light grey
};
