#pragma once

#include "report/ReportDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <array>

class QPagedPaintDevice;
class QPaintDevice;

// Draws laid-out pages on any paged device (PDF writer, printer), one device page per report
// page, as they come: a page can be dropped once it is painted; or one page on a sheet of
// its own (an image of the preview) at that sheet's resolution.
class ReportPainter
{
public:
    // Sets the device's page layout (size, orientation, no margins) and opens a painter on it.
    ReportPainter(const ReportPageSetup& setup, QPagedPaintDevice& device);
    ~ReportPainter(); // closes the painter if finish() was not reached (a failure on the way)
    ReportPainter(const ReportPainter&) = delete;
    ReportPainter& operator=(const ReportPainter&) = delete;

    void paint(const ReportPage& page); // on the next device page
    void finish();                      // closes the painter: the device's output is complete

    // One page on `sheet` (an image whose resolution is the zoom), white under it.
    static void paintSheet(const ReportPageSetup& setup, const ReportPage& page,
                           QPaintDevice& sheet);

    // A whole document, from `fromPage` to `toPage` (1-based, 0 = all).
    static void paint(const ReportDocument& document, QPagedPaintDevice& device, int fromPage = 0,
                      int toPage = 0);

private:
    // `paged` null: a sheet of one page, whose layout is its own.
    ReportPainter(const ReportPageSetup& setup, QPaintDevice& device, QPagedPaintDevice* paged);

    // A text shaped once on the device: its glyphs from the top of its line, and its width.
    struct Shaped
    {
        QList<QGlyphRun> runs;
        double width = 0;
        double ascent = 0;
    };

    // A font as the device resolves it, set up once rather than per item, with the texts
    // already shaped in it: codes, services and quantities repeat all through a plan.
    struct Face
    {
        QFont font;
        double ascent = 0;
        double height = 0;
        QHash<QString, Shaped> shaped;
    };

    const Shaped& shape(Face& face, const QString& text);

    QPaintDevice& m_device;
    QPagedPaintDevice* m_paged = nullptr;
    QPainter m_painter;
    std::array<Face, 5> m_faces;
    QPen m_linePen;
    double m_sx = 1;
    double m_sy = 1;
    int m_pages = 0;
};
