#pragma once

#include "report/ReportDefinition.h"
#include "report/ReportDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <array>
#include <memory>

// Measures and wraps texts in points for the layout. Measuring on a fine 1200 dpi device
// keeps hinting out of the figures, so widths hold on any printer or PDF. Widths of short
// texts are cached: service codes and descriptions repeat throughout a plan.
class ReportTextMeasure
{
public:
    explicit ReportTextMeasure(const ReportFonts& fonts);

    static QFont font(const ReportFonts& fonts, ReportFontRole role);

    double lineHeight(ReportFontRole role) const;
    double width(const QString& text, ReportFontRole role) const;
    // Breaks `text` into lines no wider than `width`: at blanks where it can, inside a word
    // that is wider than the whole line. An empty text gives one empty line.
    QStringList wrap(const QString& text, double width, ReportFontRole role) const;

private:
    struct Role
    {
        std::unique_ptr<QFontMetricsF> metrics;
        double lineHeight = 0;
        mutable QHash<QString, double> cache;
    };
    QImage m_device;
    std::array<Role, 5> m_roles;
};
