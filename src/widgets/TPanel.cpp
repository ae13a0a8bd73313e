/*
 * Paints two plain widgets in palette colours: a captioned panel with up to two bevel lines, and a
 * separator along a widget's bottom edge. The panel's setters store a value and ask for a repaint;
 * paintEvent then works inward, shrinking one rectangle after each layer, and centres the caption
 * in what is left.
 */
#include "widgets/TPanel.h"

#include <QPainter>

namespace {

// One bevel line around `r`: light on top and left for a raised cut, dark for a lowered one.
void drawBevel(QPainter& p, const QRect& r, TPanel::TBevelCut cut, const QPalette& palette)
{
    if (cut == TPanel::TBevelCut::bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = cut == TPanel::TBevelCut::bvRaised ? light : dark;
    const QColor bottomRight = cut == TPanel::TBevelCut::bvRaised ? dark : light;
    // The top and left lines stop one pixel short, leaving the two shared corners to the
    // bottom-right colour drawn next.
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TPanel::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TPanel::setBevelOuter(TBevelCut cut)
{
    m_outer = cut;
    update();
}

void TPanel::setBevelInner(TBevelCut cut)
{
    m_inner = cut;
    update();
}

void TPanel::setBorderWidth(int width)
{
    m_border = width;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    drawBevel(p, r, m_outer, palette());
    if (m_outer != TBevelCut::bvNone)
        r.adjust(1, 1, -1, -1);
    // With both bevels and a border of 2, a panel 100 wide goes from 0-99 to 1-98, then 3-96 for
    // the inner bevel and 4-95 for the caption.
    r.adjust(m_border, m_border, -m_border, -m_border);
    drawBevel(p, r, m_inner, palette());
    if (m_inner != TBevelCut::bvNone)
        r.adjust(1, 1, -1, -1);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

TBevel::TBevel(QWidget* parent) : QWidget(parent) {}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At a height of 10 the dark line takes row 8 and the light one row 9, the last.
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width() - 1, y + 1);
}
