#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The default pictures of the host's widgets, drawn in code: a screen may set its own.
class WidgetImages
{
public:
    // Date entry's drop-down button: a calendar sheet with "12" and an arrow, 16 x 16.
    static QPixmap calendarGlyph();
    // Lookup button: a hand pointing at a line, 32 x 16 (enabled and disabled look side by side).
    static QPixmap pesquisaGlyph();
    // The base report screen's action buttons, 16 x 16 each.
    static QPixmap printGlyph();
    static QPixmap previewGlyph();
    static QPixmap saveGlyph();
    static QPixmap editGlyph();
    // A glyph whose width is a multiple of its height holds looks side by side: the first is
    // the normal look, the second the disabled one.
    static QIcon iconFromGlyph(const QPixmap& glyph);
    // Wait animation: a sheet of paper flying from one folder to another (or into a bin).
    static QSize aviFrameSize();
    static int aviFrameCount();
    static QImage aviFrame(bool toBin, int frame);
};
