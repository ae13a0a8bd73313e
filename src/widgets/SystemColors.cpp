#include "widgets/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemColors {

namespace {
QColor role(QPalette::ColorRole r)
{
    return QGuiApplication::palette().color(QPalette::Active, r);
}
} // namespace

QColor infoBk()
{
    return role(QPalette::ToolTipBase);
}

QColor btnFace()
{
    return role(QPalette::Button);
}

QColor highlight()
{
    return role(QPalette::Highlight);
}

QColor captionText()
{
    return role(QPalette::HighlightedText);
}

QColor windowText()
{
    return role(QPalette::WindowText);
}

} // namespace SystemColors
