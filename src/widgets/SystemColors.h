#pragma once

#include <QColor>

// The system colours that the screen's design names, mapped onto the application palette so
// that they follow the desktop's theme as the originals follow Windows':
// info background = ToolTipBase, button face = Button, highlight = Highlight,
// active-caption text = HighlightedText (the text drawn on the highlight), window text =
// WindowText. Tests compare painted pixels against these same functions.
namespace SystemColors {

QColor infoBk();
QColor btnFace();
QColor highlight();
QColor captionText();
QColor windowText();

} // namespace SystemColors
