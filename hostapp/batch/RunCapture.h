#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PlanScreenDriver;
class QProgressBar;
class QWidget;

// Diagnostic pictures of a generation run as the planner sees it: at the event dispatches of
// the run (the start of each leg) it saves what the window shows of the screen, the busy
// panel with its leg label and progress bar included, each time the bar reaches one of the
// given positions. The pictures are taken from the window's drawn surface, not drawn afresh,
// so a panel that was not redrawn shows as it stood.
class RunCapture : public QObject
{
public:
    // Pictures go to `prefix`-1.png, `prefix`-2.png, ... in the order of `positions`. The
    // last leg's position is never seen at a dispatch: the run ends after that leg.
    // The screen's busy panel and progress bar are the driver's; the picture is of the child
    // window with its frame, as the planner sees it inside the host's window.
    RunCapture(const PlanScreenDriver& screen, QString prefix,
               QList<int> positions = {1, 25, 50, 75, 95});

    QStringList saved() const { return m_saved; }

protected:
    bool event(QEvent* e) override;

private:
    void post();
    void capture();

    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_busyPanel;
    QPointer<QProgressBar> m_progress;
    QString m_prefix;
    QList<int> m_positions;
    QStringList m_saved;
};
