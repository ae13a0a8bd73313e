#include "widgets/Showavi.h"

#include "widgets/HostWindow.h"
#include "widgets/WidgetImages.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The animation itself: a sheet of paper flying from one folder to the other.
class AviCanvas : public QWidget
{
public:
    explicit AviCanvas(TShowAvi kind, QWidget* parent) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(WidgetImages::aviFrameSize());
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % WidgetImages::aviFrameCount();
            update();
        });
        timer->start(60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, WidgetImages::aviFrame(m_kind == TShowAvi::DeleteFile, m_frame));
    }

private:
    TShowAvi m_kind;
    int m_frame = 0;
};

struct AviState
{
    int depth = 0;
    QPointer<QFrame> widget;
};

AviState& state()
{
    static AviState s;
    return s;
}

QFrame* createOverlay(TShowAvi kind, QMainWindow* main)
{
    auto* frame = new QFrame(main);
    frame->setObjectName(u"ShowAvi"_s);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new AviCanvas(kind, frame), 0, Qt::AlignHCenter);
    auto* label = new QLabel(u"Aguarde..."_s, frame);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    frame->adjustSize();
    frame->move((main->width() - frame->width()) / 2, (main->height() - frame->height()) / 2);
    return frame;
}

} // namespace

void ActiveShowAvi(TShowAvi kind)
{
    AviState& s = state();
    if (++s.depth > 1)
        return;
    QMainWindow* main = HostWindow::mainWindow();
    if (!main)
        return;
    QFrame* frame = createOverlay(kind, main);
    s.widget = frame;
    frame->show();
    frame->raise();
    // The work that follows is synchronous: paint now, the event loop will not run soon.
    frame->repaint();
}

void DeactiveShowAvi()
{
    AviState& s = state();
    if (s.depth == 0 || --s.depth > 0)
        return;
    delete s.widget.data();
}

int ShowAviDepth()
{
    return state().depth;
}

QWidget* ShowAviWidget()
{
    return state().widget;
}
