#include "host/report/ReportLayout.h"

#include "host/report/ReportFormatter.h"
#include "host/report/ReportRows.h"
#include "host/report/ReportTextMeasure.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;
constexpr double cellPad = 1.2;  // left and right of a cell's text
constexpr double rowPad = 1.0;   // above and below a row's texts
constexpr double groupGap = 3.0; // between class-group blocks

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

// Places the items of a report, page by page, and hands each page on when it is full. Only
// the page being filled is held. Counting (no sink) places nothing and only breaks pages.
class PageBuilder
{
public:
    // `total` is the page count printed in the headers; -1 leaves "Página n de m" blank for
    // the caller to fill in from pageNumberItems().
    PageBuilder(const ReportDefinition& def, const ReportRows& rows, const ReportContext& context,
                const ReportTextMeasure& measure, const ReportLayout::PageSink* sink, int total)
        : m_def(def), m_rows(rows), m_context(context), m_measure(measure), m_sink(sink),
          m_total(total)
    {
        const ReportPageSetup page = pageSetup(def);
        m_left = def.margins.left() * pointsPerMm;
        m_right = page.pageSizePoints.width() - def.margins.right() * pointsPerMm;
        m_top = def.margins.top() * pointsPerMm;
        m_bottom = page.pageSizePoints.height() - def.margins.bottom() * pointsPerMm;
        m_line = m_measure.lineHeight(ReportFontRole::Body);
        placeColumns();
    }

    static ReportPageSetup pageSetup(const ReportDefinition& def)
    {
        ReportPageSetup out;
        out.pageSize = QPageSize(def.pageSize);
        QSizeF page = out.pageSize.size(QPageSize::Point);
        if (def.orientation == QPageLayout::Landscape)
            page.transpose();
        out.orientation = def.orientation;
        out.pageSizePoints = page;
        out.fonts = def.fonts;
        return out;
    }

    // Lays every row out; the number of pages made (fewer when the sink stopped it).
    int build()
    {
        newPage();
        QString lastKey;
        for (qsizetype i = 0, n = m_rows.size(); i < n && !m_stopped; ++i) {
            const ReportRow row = m_rows.row(i);
            const bool startsGroup =
                !m_def.group.field.isEmpty() && (i == 0 || lastKey != row.groupKey);
            lastKey = row.groupKey;
            if (startsGroup) {
                m_groupCaption = row.groupCaption;
                // A group header never stands alone at the foot of a page; a new page
                // names the group at its top by itself.
                if (m_y + groupHeaderHeight() + m_line + 2 * rowPad > m_bottom && m_rowsOnPage > 0)
                    newPage();
                else
                    placeOpeningGroupHeader();
            }
            placeRow(row);
        }
        handOn();
        return m_pageIndex + 1;
    }

    // Where "Página n de m" stands, by page and item, when the total was not known.
    const QList<std::pair<int, int>>& pageNumberItems() const { return m_pageNumbers; }

private:
    void placeColumns()
    {
        double fixedWidth = 0;
        for (const ReportColumn& c : m_def.columns)
            fixedWidth += c.width * pointsPerMm;
        double groupWidth = 0;
        for (const ReportColumn& c : m_def.classColumns)
            groupWidth += c.width * pointsPerMm;
        const qsizetype groups = m_rows.classGroups().size();
        const double available = m_right - m_left;
        const double classTotal = groups * groupWidth + groups * groupGap;
        double fixedScale = 1.0;
        double classScale = 1.0;
        if (fixedWidth + classTotal > available) {
            if (fixedWidth >= available * 0.6) {
                fixedScale = classScale = available / (fixedWidth + classTotal);
            } else {
                classScale = (available - fixedWidth - groups * groupGap) / (groups * groupWidth);
            }
        }
        double x = m_left;
        for (const ReportColumn& c : m_def.columns) {
            const double w = c.width * pointsPerMm * fixedScale;
            m_fixed.append({x, w, c.alignment});
            x += w;
        }
        for (qsizetype g = 0; g < groups; ++g) {
            x += groupGap * fixedScale;
            QList<ColumnBox> boxes;
            for (const ReportColumn& c : m_def.classColumns) {
                const double w = c.width * pointsPerMm * classScale;
                boxes.append({x, w, c.alignment});
                x += w;
            }
            m_class.append(boxes);
        }
    }

    double groupHeaderHeight() const
    {
        return m_measure.lineHeight(ReportFontRole::GroupHeader) + 2 * rowPad;
    }

    void text(const QRectF& rect, const QString& s, ReportFontRole font, Qt::Alignment align,
              int row = -1)
    {
        if (!m_sink)
            return;
        ReportItem item;
        item.kind = ReportItem::Text;
        item.font = font;
        item.alignment = align | Qt::AlignVCenter;
        item.row = row;
        item.rect = rect;
        item.text = s;
        m_page.items.append(std::move(item));
    }

    void line(double y, double x1, double x2)
    {
        if (!m_sink)
            return;
        ReportItem item;
        item.kind = ReportItem::Line;
        item.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
        m_page.items.append(std::move(item));
    }

    // The page being filled goes to the sink; after a refusal the layout only runs out.
    void handOn()
    {
        if (m_sink && !m_stopped && !(*m_sink)(m_pageIndex, std::move(m_page)))
            m_stopped = true;
        m_page = ReportPage();
    }

    void newPage()
    {
        if (m_pageIndex >= 0)
            handOn();
        ++m_pageIndex;
        m_rowsOnPage = 0;
        m_openingHeaderFrom = -1;
        double y = m_top;
        const double width = m_right - m_left;
        if (m_def.header.title) {
            const double h = m_measure.lineHeight(ReportFontRole::Title);
            text(QRectF(m_left, y, width, h), m_def.title, ReportFontRole::Title, Qt::AlignHCenter);
            y += h + 2;
        }
        const double h = m_measure.lineHeight(ReportFontRole::Header);
        QStringList left;
        QStringList right;
        if (m_def.header.branch) {
            QString branch = m_context.branchCode;
            if (!m_context.branchName.isEmpty())
                branch += u" - "_s + m_context.branchName;
            left << u"Filial: "_s + branch;
        }
        if (m_def.header.referenceDate)
            left << u"Data de referência: "_s +
                        ReportFormatter::formatDate(m_context.referenceDate);
        if (m_def.header.printedAt && m_context.printedAt.isValid())
            right << u"Impresso em "_s + ReportFormatter::formatDate(m_context.printedAt.date()) +
                         u' ' + m_context.printedAt.time().toString(u"HH:mm"_s);
        const int pageNumberLine = m_def.header.pageNumber ? int(right.size()) : -1;
        if (m_def.header.pageNumber)
            right << (m_total >= 0 ? u"Página %1 de %2"_s.arg(m_pageIndex + 1).arg(m_total)
                                   : QString());
        for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
            if (i < left.size())
                text(QRectF(m_left, y, width / 2, h), left[i], ReportFontRole::Header,
                     Qt::AlignLeft);
            if (i < right.size()) {
                if (i == pageNumberLine && m_total < 0)
                    m_pageNumbers.append({m_pageIndex, int(m_page.items.size())});
                text(QRectF(m_left + width / 2, y, width / 2, h), right[i], ReportFontRole::Header,
                     Qt::AlignRight);
            }
            y += h;
        }
        y += 1;
        line(y, m_left, m_right);
        y += 1;
        // Column captions: each class block headed by its class abbreviation.
        const QList<ReportClassGroup>& groups = m_rows.classGroups();
        if (!groups.isEmpty() && !m_def.classColumns.isEmpty()) {
            for (qsizetype g = 0; g < groups.size(); ++g) {
                const QList<ColumnBox>& boxes = m_class[g];
                const double x1 = boxes.first().x;
                const double x2 = boxes.last().x + boxes.last().width;
                text(QRectF(x1, y, x2 - x1, h), groups[g].abbreviation, ReportFontRole::HeaderBold,
                     Qt::AlignHCenter);
                line(y + h, x1, x2);
            }
            y += h + 1;
        }
        for (qsizetype c = 0; c < m_fixed.size(); ++c)
            captionCell(m_fixed[c], m_def.columns[c].caption, y, h);
        for (const QList<ColumnBox>& boxes : std::as_const(m_class))
            for (qsizetype c = 0; c < boxes.size(); ++c)
                captionCell(boxes[c], m_def.classColumns[c].caption, y, h);
        y += h * captionLines() + 1;
        line(y, m_left, m_right);
        m_y = y + 1;
        m_bodyTop = m_y;
        // A group that goes on from the last page is named again at the top of this one.
        if (!m_groupCaption.isEmpty())
            placeGroupHeader();
    }

    // Captions wider than their column wrap; the caption band is as tall as the tallest.
    QStringList captionText(const ColumnBox& box, const QString& caption) const
    {
        return m_measure.wrap(caption, box.width - 2 * cellPad, ReportFontRole::HeaderBold);
    }

    qsizetype captionLines() const
    {
        qsizetype lines = 1;
        for (qsizetype c = 0; c < m_fixed.size(); ++c)
            lines = std::max(lines, captionText(m_fixed[c], m_def.columns[c].caption).size());
        for (const QList<ColumnBox>& boxes : std::as_const(m_class))
            for (qsizetype c = 0; c < boxes.size(); ++c)
                lines =
                    std::max(lines, captionText(boxes[c], m_def.classColumns[c].caption).size());
        return lines;
    }

    void captionCell(const ColumnBox& box, const QString& caption, double y, double h)
    {
        for (const QString& piece : captionText(box, caption)) {
            text(QRectF(box.x + cellPad, y, std::max(0.0, box.width - 2 * cellPad), h), piece,
                 ReportFontRole::HeaderBold, box.alignment);
            y += h;
        }
    }

    void placeGroupHeader()
    {
        const double h = m_measure.lineHeight(ReportFontRole::GroupHeader);
        text(QRectF(m_left, m_y + rowPad, m_right - m_left, h), m_groupCaption,
             ReportFontRole::GroupHeader, Qt::AlignLeft);
        m_y += h + 2 * rowPad;
    }

    // The name of a group that starts on this page, below the rows of the one before.
    void placeOpeningGroupHeader()
    {
        m_openingHeaderFrom = m_page.items.size();
        placeGroupHeader();
    }

    // The first row of a group goes to the next page, which names the group at its top:
    // the name just placed would stand alone at the foot of this one.
    void dropOpeningGroupHeader()
    {
        if (m_openingHeaderFrom >= 0)
            m_page.items.resize(m_openingHeaderFrom);
        m_openingHeaderFrom = -1;
    }

    // The visual lines of a cell text in a column box.
    QStringList wrapped(const QString& s, const ColumnBox& box) const
    {
        return m_measure.wrap(s, box.width - 2 * cellPad, ReportFontRole::Body);
    }

    void placeCell(const ColumnBox& box, const QStringList& lines, double y, int row)
    {
        for (const QString& l : lines) {
            if (!l.isEmpty())
                text(QRectF(box.x + cellPad, y, std::max(0.0, box.width - 2 * cellPad), m_line), l,
                     ReportFontRole::Body, box.alignment, row);
            y += m_line;
        }
    }

    void placeRow(const ReportRow& row)
    {
        // Wrap everything first: the row's height is its tallest part.
        QList<QStringList> fixedCells;
        qsizetype fixedLines = 1;
        for (qsizetype c = 0; c < m_fixed.size(); ++c) {
            fixedCells << wrapped(row.fixed.value(c), m_fixed[c]);
            fixedLines = std::max(fixedLines, fixedCells.last().size());
        }
        const double fixedHeight = double(fixedLines) * m_line;
        QList<QList<ServiceLine>> groups;
        QList<double> remaining;
        for (qsizetype g = 0; g < row.groups.size() && g < m_class.size(); ++g) {
            const QList<QStringList>& columns = row.groups[g];
            qsizetype count = 0;
            for (const QStringList& col : columns)
                count = std::max(count, col.size());
            QList<ServiceLine> lines;
            double total = 0;
            for (qsizetype k = 0; k < count; ++k) {
                ServiceLine sl;
                qsizetype tallest = 1;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    sl.cells << wrapped(columns[c].value(k), m_class[g][c]);
                    tallest = std::max(tallest, sl.cells.last().size());
                }
                sl.height = double(tallest) * m_line;
                total += sl.height;
                lines << sl;
            }
            groups << lines;
            remaining << total;
        }
        QList<qsizetype> next(groups.size(), 0); // first service line not yet placed, per group
        // The height a fresh page offers a row, below the header and the group's name.
        const double fullPage =
            m_bottom - m_bodyTop - (m_groupCaption.isEmpty() ? 0.0 : groupHeaderHeight());
        bool firstPiece = true;
        for (;;) {
            double need = fixedHeight;
            for (double r : std::as_const(remaining))
                need = std::max(need, r);
            const double available = m_bottom - m_y - 2 * rowPad;
            if (need <= available + 1e-6) {
                placePiece(row, fixedCells, groups, next, need);
                return;
            }
            // A row that fits a whole page is never split: it moves to the next page.
            if (firstPiece && m_rowsOnPage > 0 && need <= fullPage - 2 * rowPad) {
                dropOpeningGroupHeader();
                newPage();
                continue;
            }
            if (available < std::max(fixedHeight, m_line) - 1e-6 && m_rowsOnPage > 0) {
                dropOpeningGroupHeader();
                newPage();
                continue;
            }
            // Split between service lines: each group gives what fits on this page.
            bool progress = false;
            QList<qsizetype> until = next;
            for (qsizetype g = 0; g < groups.size(); ++g) {
                double used = 0;
                while (until[g] < groups[g].size() &&
                       used + groups[g][until[g]].height <= available + 1e-6) {
                    used += groups[g][until[g]].height;
                    ++until[g];
                    progress = true;
                }
                // A single service line taller than a page is placed all the same.
                if (until[g] == next[g] && until[g] < groups[g].size() && m_rowsOnPage == 0) {
                    ++until[g];
                    progress = true;
                }
            }
            const bool freshPage = m_rowsOnPage == 0;
            placePiece(row, fixedCells, groups, next, available, until);
            for (qsizetype g = 0; g < groups.size(); ++g) {
                for (qsizetype k = next[g]; k < until[g]; ++k)
                    remaining[g] -= groups[g][k].height;
                next[g] = until[g];
            }
            firstPiece = false;
            // Nothing more went onto a fresh page: what is left (leg columns taller than
            // a page) would not fit on the next one either.
            if (!progress && freshPage)
                return;
            newPage();
        }
    }

    // Places the fixed cells and the service lines [from, until) of every group at m_y.
    void placePiece(const ReportRow& row, const QList<QStringList>& fixedCells,
                    const QList<QList<ServiceLine>>& groups, const QList<qsizetype>& from,
                    double height, QList<qsizetype> until = {})
    {
        if (until.isEmpty())
            for (const QList<ServiceLine>& g : groups)
                until << g.size();
        const double y = m_y + rowPad;
        for (qsizetype c = 0; c < m_fixed.size(); ++c)
            placeCell(m_fixed[c], fixedCells[c], y, row.datasetRow);
        double tallest = 0;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            double gy = y;
            for (qsizetype k = from[g]; k < until[g]; ++k) {
                const ServiceLine& sl = groups[g][k];
                for (qsizetype c = 0; c < sl.cells.size(); ++c)
                    placeCell(m_class[g][c], sl.cells[c], gy, row.datasetRow);
                gy += sl.height;
            }
            tallest = std::max(tallest, gy - y);
        }
        const double h = std::max({tallest, double(fixedCells.isEmpty() ? 0 : 1) * m_line,
                                   std::min(height, m_bottom - y)});
        m_y = std::min(y + std::max(h, m_line) + rowPad, m_bottom);
        line(m_y, m_left, m_right);
        ++m_rowsOnPage;
        m_openingHeaderFrom = -1; // the group's name has a row under it now
    }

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

} // namespace

ReportLayout::~ReportLayout() = default;

ReportLayout::ReportLayout(const ReportDefinition& definition, const ClientDataset& data,
                           const ReportContext& context)
    : m_definition(definition), m_rows(definition, data), m_context(m_rows.completed(context)),
      m_measure(std::make_unique<ReportTextMeasure>(definition.fonts))
{
}

ReportPageSetup ReportLayout::pageSetup(const ReportDefinition& definition)
{
    return PageBuilder::pageSetup(definition);
}

int ReportLayout::pageCount() const
{
    return PageBuilder(m_definition, m_rows, m_context, *m_measure, nullptr, 0).build();
}

void ReportLayout::run(const PageSink& sink, int pageCount) const
{
    // Without "Página n de m" in the header there is nothing to count.
    if (pageCount < 0)
        pageCount = m_definition.header.pageNumber ? this->pageCount() : 0;
    PageBuilder(m_definition, m_rows, m_context, *m_measure, &sink, pageCount).build();
}

ReportDocument ReportLayout::run() const
{
    ReportDocument doc;
    static_cast<ReportPageSetup&>(doc) = pageSetup(m_definition);
    const PageSink collect = [&doc](int, ReportPage&& page) {
        doc.pages.append(std::move(page));
        return true;
    };
    // One pass: the page numbers are filled in once the pages are counted.
    PageBuilder builder(m_definition, m_rows, m_context, *m_measure, &collect, -1);
    const int total = builder.build();
    for (auto [page, item] : builder.pageNumberItems())
        doc.pages[page].items[item].text = u"Página %1 de %2"_s.arg(page + 1).arg(total);
    return doc;
}
