#include "batch/RunCapture.h"

#include "screen/PlanScreenDriver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

QEvent::Type probeType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

RunCapture::RunCapture(const PlanScreenDriver& screen, QString prefix, QList<int> positions)
    : m_busyPanel(screen.busyPanel()), m_progress(screen.progressBar()),
      m_prefix(std::move(prefix)), m_positions(std::move(positions))
{
    if (QWidget* form = screen.screen())
        m_frame = form->parentWidget() ? form->parentWidget() : form;
    post();
}

bool RunCapture::event(QEvent* e)
{
    if (e->type() != probeType())
        return QObject::event(e);
    // A dispatch delivers only what was posted before it began: posting again counts the
    // next dispatch, the one at the start of the next leg.
    if (m_busyPanel && m_busyPanel->isVisible() && m_progress && !m_positions.isEmpty() &&
        m_progress->value() >= m_positions.first()) {
        capture();
        m_positions.removeFirst();
    }
    if (!m_positions.isEmpty())
        post();
    return true;
}

void RunCapture::post()
{
    QCoreApplication::postEvent(this, new QEvent(probeType()));
}

void RunCapture::capture()
{
    if (!m_frame)
        return;
    QWidget* top = m_frame->window();
    QWindow* window = top->windowHandle();
    if (!window || !window->screen())
        return;
    const QRect area(m_frame->mapTo(top, QPoint(0, 0)), m_frame->size());
    const QImage shown = window->screen()->grabWindow(top->winId()).toImage().copy(area);
    const QString file = u"%1-%2.png"_s.arg(m_prefix).arg(m_saved.size() + 1);
    if (shown.save(file, "PNG"))
        m_saved << file;
}
