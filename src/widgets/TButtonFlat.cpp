#include "widgets/TButtonFlat.h"

#include "host/UncaughtFailure.h"
#include "widgets/WidgetImages.h"

#include <QIcon>

TButtonFlat::TButtonFlat(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            guarded([this] { OnClick(this); });
    });
}

void TButtonFlat::setCaption(const QString& caption)
{
    setText(caption);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TButtonFlat::setGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    const QIcon icon = WidgetImages::iconFromGlyph(glyph);
    setIcon(icon);
    if (!glyph.isNull())
        setIconSize(QSize(glyph.height(), glyph.height()));
}
