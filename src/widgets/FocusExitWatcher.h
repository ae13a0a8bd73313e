#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The exit notice of a control or a container: raised when the input focus moves from the
// watched widget (or any widget inside it) to another widget of the same form (its MDI child
// window, or its top-level window).
//
// One focus move raises the exits of every watched widget it leaves, the innermost first
// (the code field before the panel that holds it). When an exit handler puts the focus back
// (a failed check), the exits still pending for that move are not raised, because the move no
// longer stands, and the control the focus was moving to raises no exit for being left
// again. Focus that goes to another form (a modal list, a message box, a calendar
// pop-up, another MDI child) is no exit: it comes back when that form is left.
class FocusExitWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FocusExitWatcher(QWidget* watched);
    ~FocusExitWatcher() override;

    QWidget* watched() const { return m_watched; }
    // True when `widget` is the watched widget or lies inside it.
    bool contains(const QWidget* widget) const;

Q_SIGNALS:
    void Exit();

private:
    friend class FocusExitDispatcher;
    QPointer<QWidget> m_watched;
};
