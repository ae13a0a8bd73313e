#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

// The busy panel's animation: the host's file-copy animation (a sheet flying between two
// folders), 272 x 60, played from the first frame to StopFrame and over again while Active.
// Stopped, it shows its first frame.
class TAnimate : public QWidget
{
    Q_OBJECT

public:
    explicit TAnimate(QWidget* parent = nullptr);

    bool Active() const { return m_active; }
    void setActive(bool active);
    int StopFrame() const { return m_stopFrame; }
    void setStopFrame(int frame);
    int frame() const { return m_frame; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    bool m_active = false;
    int m_stopFrame = 34;
    int m_frame = 0;
};
