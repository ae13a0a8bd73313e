#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"
#include "report/ReportDocument.h"
#include "report/ReportLayout.h"

#include <QList>
#include <QStringList>
#include <utility>

class ReportRows;
struct ReportRow;
class ReportTextMeasure;

// Places the items of a report, page by page, and hands each page on when it is full. Only
// the page being filled is held. Counting (no sink) places nothing and only breaks pages.
class ReportPageBuilder
{
public:
    // `total` is the page count printed in the headers; -1 leaves "Página n de m" blank for
    // the caller to fill in from pageNumberItems().
    ReportPageBuilder(const ReportDefinition& def, const ReportRows& rows,
                      const ReportContext& context, const ReportTextMeasure& measure,
                      const ReportLayout::PageSink* sink, int total);
    static ReportPageSetup pageSetup(const ReportDefinition& def);

    // Lays every row out; the number of pages made (fewer when the sink stopped it).
    int build();

    // Where "Página n de m" stands, by page and item, when the total was not known.
    const QList<std::pair<int, int>>& pageNumberItems() const { return m_pageNumbers; }

private:
    // A column's place on the page, in points.
    struct ColumnBox
    {
        double x = 0;
        double width = 0;
        Qt::Alignment alignment;
    };

    // One service line of a class group, wrapped to its columns.
    struct ServiceLine
    {
        QList<QStringList> cells; // per class column, its visual lines
        double height = 0;
    };

    void placeColumns();
    double groupHeaderHeight() const;

    void text(const QRectF& rect, const QString& s, ReportFontRole font, Qt::Alignment align,
              int row = -1);
    void line(double y, double x1, double x2);

    // The page being filled goes to the sink; after a refusal the layout only runs out.
    void handOn();
    void newPage();

    // Captions wider than their column wrap; the caption band is as tall as the tallest.
    QStringList captionText(const ColumnBox& box, const QString& caption) const;
    qsizetype captionLines() const;
    void captionCell(const ColumnBox& box, const QString& caption, double y, double h);
    void placeGroupHeader();

    // The name of a group that starts on this page, below the rows of the one before.
    void placeOpeningGroupHeader();

    // The first row of a group goes to the next page, which names the group at its top:
    // the name just placed would stand alone at the foot of this one.
    void dropOpeningGroupHeader();

    // The visual lines of a cell text in a column box.
    QStringList wrapped(const QString& s, const ColumnBox& box) const;

    void placeCell(const ColumnBox& box, const QStringList& lines, double y, int row);
    void placeRow(const ReportRow& row);

    // Places the fixed cells and the service lines [from, until) of every group at m_y.
    void placePiece(const ReportRow& row, const QList<QStringList>& fixedCells,
                    const QList<QList<ServiceLine>>& groups, const QList<qsizetype>& from,
                    double height, QList<qsizetype> until = {});

    const ReportDefinition& m_def;
    const ReportRows& m_rows;
    ReportContext m_context;
    const ReportTextMeasure& m_measure;
    const ReportLayout::PageSink* m_sink;
    int m_total;
    ReportPage m_page;
    int m_pageIndex = -1;
    bool m_stopped = false;
    QList<ColumnBox> m_fixed;
    QList<QList<ColumnBox>> m_class;
    QList<std::pair<int, int>> m_pageNumbers;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0, m_line = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    int m_rowsOnPage = 0;
    qsizetype m_openingHeaderFrom = -1; // first item of a group name with no row under it yet
    QString m_groupCaption;
};
