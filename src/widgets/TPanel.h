#pragma once

#include <QWidget>

// A panel of the screen's design: a button-face area with an outer and an inner bevel, a
// border between them and a caption centred in it (which the controls on the panel usually
// cover).
class TPanel : public QWidget
{
    Q_OBJECT

public:
    enum class TBevelCut { bvNone, bvLowered, bvRaised };

    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    TBevelCut BevelOuter() const { return m_outer; }
    void setBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_inner; }
    void setBevelInner(TBevelCut cut);
    int BorderWidth() const { return m_border; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    TBevelCut m_outer = TBevelCut::bvRaised;
    TBevelCut m_inner = TBevelCut::bvNone;
    int m_border = 0;
};

// A bevel that draws only its bottom line: a lowered groove across the foot of its area.
class TBevel : public QWidget
{
    Q_OBJECT

public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
