#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include "report/ReportDefinition.h"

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

    bool operator==(const ReportItem&) const = default;
};

struct ReportPage
{
    QList<ReportItem> items;

    bool operator==(const ReportPage&) const = default;
};

// What every page of a report shares: its sheet and its fonts.
struct ReportPageSetup
{
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QSizeF pageSizePoints; // oriented
    ReportFonts fonts;
};

// A whole laid-out report: every page of positioned items at once. The outputs stream their
// pages from ReportLayout instead; a document is for the few callers that look at all pages.
struct ReportDocument : ReportPageSetup
{
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
};
