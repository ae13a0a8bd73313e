#include "batch/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

// Each press and release a moment after the one before, and a click never within the
// double-click interval of the one before: two clicks on one cell are two single clicks.
ulong nextTimestamp(bool afterRelease = false)
{
    static ulong now = 0;
    now += 1;
    const ulong stamp = now;
    if (afterRelease)
        now += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return stamp;
}

// Whether a click gives `widget` the focus by its policy (and its focus proxy's).
bool takesClickFocus(const QWidget* widget)
{
    const QWidget* proxy = widget;
    while (proxy->focusProxy())
        proxy = proxy->focusProxy();
    return (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
           (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
}

// The focus a user's press or release gives: the first enabled widget under the point, from
// the one clicked up to its window, that takes focus by click; none when a widget on the
// way already has the focus.
void giveClickFocus(QWidget* widget, QPoint at)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isEnabled() && w->rect().contains(at) && takesClickFocus(w)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
        const QWidget* focused = w->focusProxy() ? w->focusProxy() : w;
        if (focused->hasFocus())
            return;
        at += w->pos();
    }
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(nextTimestamp(type == QEvent::MouseButtonRelease));
    QCoreApplication::sendEvent(widget, &event);
}

void sendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
             const QString& text)
{
    // A press goes to the shortcuts first, as a user's does: the application itself offers a
    // key press that the window system did not bring to the shortcuts before the widget.
    QKeyEvent event(type, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &event);
}

// The key a character is typed with, and the text it types (as a Latin-1 keyboard has it).
std::pair<int, QString> keyOf(QChar c)
{
    const char latin1 = c.toLatin1();
    if (!latin1)
        return {0, QString()};
    switch (latin1) {
    case '\b':
        return {Qt::Key_Backspace, QString(c)};
    case '\t':
        return {Qt::Key_Tab, QString(c)};
    case '\r':
    case '\n':
        return {Qt::Key_Return, QString(c)};
    case '\x1b':
        return {Qt::Key_Escape, QString(c)};
    default:
        return {int(QChar::fromLatin1(latin1).toUpper().unicode()), QString(c)};
    }
}

} // namespace

void UserInput::click(QWidget* widget, std::optional<QPoint> at)
{
    const QPoint point = at.value_or(widget->rect().center());
    const QPointer<QWidget> target(widget);
    const bool focusOnRelease = QGuiApplication::styleHints()->setFocusOnTouchRelease();
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    if (!focusOnRelease)
        giveClickFocus(widget, point);
    sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton);
    if (!target)
        return;
    // Where the focus follows the release, a press that moved it already leaves it there.
    if (focusOnRelease && QApplication::focusWidget() == focusBefore)
        giveClickFocus(widget, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::NoButton);
}

void UserInput::clickIndicator(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    click(box, indicator.isValid() ? indicator.center() : box->rect().center());
}

void UserInput::key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers,
                    const QString& text)
{
    const QPointer<QWidget> target(widget);
    // The modifier keys go down before the key and come up after it, each with the
    // modifiers held at that moment.
    const bool shift = modifiers & Qt::ShiftModifier, control = modifiers & Qt::ControlModifier;
    if (shift)
        sendKey(widget, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, QString());
    if (control)
        sendKey(widget, QEvent::KeyPress, Qt::Key_Control, modifiers & Qt::ShiftModifier,
                QString());
    sendKey(widget, QEvent::KeyPress, key, modifiers, text);
    // A key that closes what it was typed into (Return in a dialog) has no release to get.
    if (!target)
        return;
    sendKey(widget, QEvent::KeyRelease, key, modifiers, text);
    if (control)
        sendKey(widget, QEvent::KeyRelease, Qt::Key_Control,
                modifiers & (Qt::ShiftModifier | Qt::ControlModifier), QString());
    if (shift)
        sendKey(widget, QEvent::KeyRelease, Qt::Key_Shift, modifiers & Qt::ShiftModifier,
                QString());
}

void UserInput::type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        const auto [code, typed] = keyOf(c);
        key(widget, Qt::Key(code), Qt::NoModifier, typed);
    }
}

bool UserInput::waitUntilActive(QWidget* widget, std::chrono::milliseconds limit)
{
    const auto active = [widget] {
        const QWindow* window = widget->window()->windowHandle();
        return window && window->isActive();
    };
    if (active())
        return true;
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    do {
        // One pass at a time, the condition looked at between passes: activation comes as
        // posted events of the platform.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (active())
            return true;
        QThread::msleep(ulong(std::min<qint64>(10, std::max<qint64>(0, deadline.remainingTime()))));
    } while (!deadline.hasExpired());
    return active();
}
