#pragma once

#include <QObject>
#include <QPixmap>
#include <QToolButton>
#include <functional>

// A flat button of the host's screens: a caption with a glyph beside it, no frame until the
// mouse is over it, and no input focus of its own (pressing it leaves the focus where it is,
// so an entry's exit does not run). A click runs OnClick through the host's failure handler.
class TButtonFlat : public QToolButton
{
    Q_OBJECT

public:
    using ClickHandler = std::function<void(QObject* sender)>;

    explicit TButtonFlat(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    // A glyph whose width is a multiple of its height holds several looks side by side
    // (up, disabled): the first is shown, the second when the button is disabled.
    void setGlyph(const QPixmap& glyph);
    QPixmap Glyph() const { return m_glyph; }

    ClickHandler OnClick;

private:
    QPixmap m_glyph;
};
