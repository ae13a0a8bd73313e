/*
 * Turns the font settings into one set of metrics per role, tied to a tiny in-memory image, and
 * converts its pixels to points. The constructor prepares metrics and line heights once; width()
 * then answers from the role's cache or from the metrics, and wrap() builds lines by asking
 * width() about ever longer candidates.
 */
#include "report/ReportTextMeasure.h"

namespace {
constexpr double measureDpi = 1200.0;
constexpr double toPoints = 72.0 / measureDpi;
constexpr qsizetype cacheLimit = 200000; // a bound on memory for very varied data
} // namespace

QFont ReportTextMeasure::font(const ReportFonts& fonts, ReportFontRole role)
{
    QFont f(fonts.family);
    f.setStyleHint(QFont::SansSerif);
    switch (role) {
    case ReportFontRole::Title:
        f.setPointSizeF(fonts.titleSize);
        f.setBold(true);
        break;
    case ReportFontRole::Header:
        f.setPointSizeF(fonts.headerSize);
        break;
    case ReportFontRole::HeaderBold:
        f.setPointSizeF(fonts.headerSize);
        f.setBold(true);
        break;
    case ReportFontRole::GroupHeader:
        f.setPointSizeF(fonts.bodySize + 1.0);
        f.setBold(true);
        break;
    case ReportFontRole::Body:
        f.setPointSizeF(fonts.bodySize);
        break;
    }
    return f;
}

ReportTextMeasure::ReportTextMeasure(const ReportFonts& fonts)
    : m_device(8, 8, QImage::Format_RGB32)
{
    // Rounded to the nearest integer: 1200 / 0.0254 + 0.5 truncates to 47244. It must be set
    // before the metrics below are made, as they take the device's resolution.
    const int dotsPerMeter = int(measureDpi / 0.0254 + 0.5);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
    for (size_t i = 0; i < m_roles.size(); ++i) {
        m_roles[i].metrics =
            std::make_unique<QFontMetricsF>(font(fonts, ReportFontRole(i)), &m_device);
        // A little air between lines, as printed plans are read at arm's length.
        m_roles[i].lineHeight = m_roles[i].metrics->height() * toPoints * 1.1;
    }
}

double ReportTextMeasure::lineHeight(ReportFontRole role) const
{
    return m_roles[size_t(role)].lineHeight;
}

double ReportTextMeasure::width(const QString& text, ReportFontRole role) const
{
    const Role& r = m_roles[size_t(role)];
    if (text.size() > 48)
        return r.metrics->horizontalAdvance(text) * toPoints;
    const auto it = r.cache.constFind(text);
    if (it != r.cache.constEnd())
        return it.value();
    // A full cache is dropped whole; its widths are simply measured again when next asked for.
    if (r.cache.size() >= cacheLimit)
        r.cache.clear();
    const double w = r.metrics->horizontalAdvance(text) * toPoints;
    r.cache.insert(text, w);
    return w;
}

QStringList ReportTextMeasure::wrap(const QString& text, double width, ReportFontRole role) const
{
    // A text that fits comes back untouched, while a wrapped one loses repeated, leading and
    // trailing blanks in the split.
    if (text.isEmpty() || this->width(text, role) <= width)
        return {text};
    QStringList lines;
    QString line;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (this->width(candidate, role) <= width) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        // A word wider than the column is broken where it reaches the edge.
        QString piece;
        for (const QChar c : word) {
            // The empty test gives even a too narrow column one character per line. With room for
            // three equal characters, "AB CDEFG" becomes "AB", "CDE" and "FG".
            if (!piece.isEmpty() && this->width(piece + c, role) > width) {
                lines << piece;
                piece.clear();
            }
            piece += c;
        }
        // The rest stays open, so the next word can still join it.
        line = piece;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}
