#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include "host/report/ReportDefinition.h"

// The fonts a laid-out item can use.
enum class ReportFontRole : quint8 { Title, Header, HeaderBold, Body, GroupHeader };

// One positioned item of a page, in points (1/72 inch) from the page's top-left corner.
struct ReportItem
{
    enum Kind : quint8 { Text, Line };
    Kind kind = Text;
    ReportFontRole font = ReportFontRole::Body;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    qint32 row = -1; // the dataset row it prints (dataset order), -1 for headers and lines
    QRectF rect;     // a Line runs from rect.topLeft() to rect.bottomRight()
    QString text;
};

struct ReportPage
{
    QList<ReportItem> items;
};

// The outcome of the layout: pages of positioned items, drawn by ReportPainter on any
// paged device.
struct ReportDocument
{
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QSizeF pageSizePoints; // oriented
    ReportFonts fonts;
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
};
