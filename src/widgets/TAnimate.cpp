#include "widgets/TAnimate.h"

#include "widgets/WidgetImages.h"

#include <QPainter>
#include <QTimer>

TAnimate::TAnimate(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = m_frame >= m_stopFrame ? 0 : m_frame + 1;
        update();
    });
}

void TAnimate::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_frame = 0;
    if (active)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void TAnimate::setStopFrame(int frame)
{
    m_stopFrame = qBound(0, frame, WidgetImages::aviFrameCount() - 1);
}

QSize TAnimate::sizeHint() const
{
    return WidgetImages::aviFrameSize();
}

void TAnimate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), WidgetImages::aviFrame(false, m_frame));
}
