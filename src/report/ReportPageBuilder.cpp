#include "report/ReportPageBuilder.h"

#include "report/ReportFormatter.h"
#include "report/ReportRows.h"
#include "report/ReportTextMeasure.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;
constexpr double cellPad = 1.2;  // left and right of a cell's text
constexpr double rowPad = 1.0;   // above and below a row's texts
constexpr double groupGap = 3.0; // between class-group blocks

} // namespace

ReportPageBuilder::ReportPageBuilder(const ReportDefinition& def, const ReportRows& rows,
                                     const ReportContext& context, const ReportTextMeasure& measure,
                                     const ReportLayout::PageSink* sink, int total)
    : m_def(def), m_rows(rows), m_context(context), m_measure(measure), m_sink(sink), m_total(total)
{
    const ReportPageSetup page = pageSetup(def);
    m_left = def.margins.left() * pointsPerMm;
    m_right = page.pageSizePoints.width() - def.margins.right() * pointsPerMm;
    m_top = def.margins.top() * pointsPerMm;
    m_bottom = page.pageSizePoints.height() - def.margins.bottom() * pointsPerMm;
    m_line = m_measure.lineHeight(ReportFontRole::Body);
    placeColumns();
}

ReportPageSetup ReportPageBuilder::pageSetup(const ReportDefinition& def)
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

int ReportPageBuilder::build()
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

void ReportPageBuilder::placeColumns()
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

double ReportPageBuilder::groupHeaderHeight() const
{
    return m_measure.lineHeight(ReportFontRole::GroupHeader) + 2 * rowPad;
}

void ReportPageBuilder::text(const QRectF& rect, const QString& s, ReportFontRole font,
                             Qt::Alignment align, int row)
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

void ReportPageBuilder::line(double y, double x1, double x2)
{
    if (!m_sink)
        return;
    ReportItem item;
    item.kind = ReportItem::Line;
    item.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
    m_page.items.append(std::move(item));
}

void ReportPageBuilder::handOn()
{
    if (m_sink && !m_stopped && !(*m_sink)(m_pageIndex, std::move(m_page)))
        m_stopped = true;
    m_page = ReportPage();
}

void ReportPageBuilder::newPage()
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
        left << u"Data de referência: "_s + ReportFormatter::formatDate(m_context.referenceDate);
    if (m_def.header.printedAt && m_context.printedAt.isValid())
        right << u"Impresso em "_s + ReportFormatter::formatDate(m_context.printedAt.date()) +
                     u' ' + m_context.printedAt.time().toString(u"HH:mm"_s);
    const int pageNumberLine = m_def.header.pageNumber ? int(right.size()) : -1;
    if (m_def.header.pageNumber)
        right << (m_total >= 0 ? u"Página %1 de %2"_s.arg(m_pageIndex + 1).arg(m_total)
                               : QString());
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size())
            text(QRectF(m_left, y, width / 2, h), left[i], ReportFontRole::Header, Qt::AlignLeft);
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

QStringList ReportPageBuilder::captionText(const ColumnBox& box, const QString& caption) const
{
    return m_measure.wrap(caption, box.width - 2 * cellPad, ReportFontRole::HeaderBold);
}

qsizetype ReportPageBuilder::captionLines() const
{
    qsizetype lines = 1;
    for (qsizetype c = 0; c < m_fixed.size(); ++c)
        lines = std::max(lines, captionText(m_fixed[c], m_def.columns[c].caption).size());
    for (const QList<ColumnBox>& boxes : std::as_const(m_class))
        for (qsizetype c = 0; c < boxes.size(); ++c)
            lines = std::max(lines, captionText(boxes[c], m_def.classColumns[c].caption).size());
    return lines;
}

void ReportPageBuilder::captionCell(const ColumnBox& box, const QString& caption, double y,
                                    double h)
{
    for (const QString& piece : captionText(box, caption)) {
        text(QRectF(box.x + cellPad, y, std::max(0.0, box.width - 2 * cellPad), h), piece,
             ReportFontRole::HeaderBold, box.alignment);
        y += h;
    }
}

void ReportPageBuilder::placeGroupHeader()
{
    const double h = m_measure.lineHeight(ReportFontRole::GroupHeader);
    text(QRectF(m_left, m_y + rowPad, m_right - m_left, h), m_groupCaption,
         ReportFontRole::GroupHeader, Qt::AlignLeft);
    m_y += h + 2 * rowPad;
}

void ReportPageBuilder::placeOpeningGroupHeader()
{
    m_openingHeaderFrom = m_page.items.size();
    placeGroupHeader();
}

void ReportPageBuilder::dropOpeningGroupHeader()
{
    if (m_openingHeaderFrom >= 0)
        m_page.items.resize(m_openingHeaderFrom);
    m_openingHeaderFrom = -1;
}

QStringList ReportPageBuilder::wrapped(const QString& s, const ColumnBox& box) const
{
    return m_measure.wrap(s, box.width - 2 * cellPad, ReportFontRole::Body);
}

void ReportPageBuilder::placeCell(const ColumnBox& box, const QStringList& lines, double y, int row)
{
    for (const QString& l : lines) {
        if (!l.isEmpty())
            text(QRectF(box.x + cellPad, y, std::max(0.0, box.width - 2 * cellPad), m_line), l,
                 ReportFontRole::Body, box.alignment, row);
        y += m_line;
    }
}

void ReportPageBuilder::placeRow(const ReportRow& row)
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

void ReportPageBuilder::placePiece(const ReportRow& row, const QList<QStringList>& fixedCells,
                                   const QList<QList<ServiceLine>>& groups,
                                   const QList<qsizetype>& from, double height,
                                   QList<qsizetype> until)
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
    const double h = std::max(
        {tallest, double(fixedCells.isEmpty() ? 0 : 1) * m_line, std::min(height, m_bottom - y)});
    m_y = std::min(y + std::max(h, m_line) + rowPad, m_bottom);
    line(m_y, m_left, m_right);
    ++m_rowsOnPage;
    m_openingHeaderFrom = -1; // the group's name has a row under it now
}
