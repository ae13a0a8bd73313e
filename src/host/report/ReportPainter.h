#pragma once

#include "host/report/ReportDocument.h"

class QPagedPaintDevice;
class QPainter;

// Draws a laid-out document on any paged device (PDF writer, printer, preview), one device
// page per document page, from `fromPage` to `toPage` (1-based, 0 = all).
class ReportPainter
{
public:
    // Sets the device's page layout (size, orientation, no margins) and paints.
    static void paint(const ReportDocument& document, QPagedPaintDevice& device, int fromPage = 0,
                      int toPage = 0);
    // Draws one page with a painter already open on a device of the page's size.
    static void paintPage(const ReportDocument& document, int page, QPainter& painter);
};
