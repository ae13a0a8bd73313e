#include "widgets/WindowPlacement.h"

#include "widgets/UserStateFile.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString group = u"Janelas"_s;

// Before the window system has framed a window (X11 reports the frame only once the window
// is mapped) and with no other window to learn from: a title bar and a border, as much as Qt
// itself allows for when it centres a dialog knowing nothing of the frame.
const QMargins assumedFrame(10, 40, 10, 10);

// Moves `frame` (a window's outer rectangle) the least that puts it inside `area`.
QPoint keptInside(QRect frame, const QRect& area)
{
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame.topLeft();
}
} // namespace

WindowPlacement::WindowPlacement(QObject* parent, const QString& key) : QObject(parent), m_key(key)
{
}

void WindowPlacement::installForApplication()
{
    static WindowPlacement* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new WindowPlacement(qApp);
    qApp->installEventFilter(filter);
}

void WindowPlacement::remember(QWidget* window, const QString& key)
{
    if (!window || key.isEmpty())
        return;
    window->installEventFilter(new WindowPlacement(window, key));
}

bool WindowPlacement::isPlaced(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

QWidget* WindowPlacement::widgetOf(QWindow* window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

QRect WindowPlacement::availableArea(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins WindowPlacement::frameAllowance(const QWidget* window)
{
    if (window && window->windowHandle() && !window->windowHandle()->frameMargins().isNull())
        return window->windowHandle()->frameMargins();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* other : windows) {
        if (other != window && other->isVisible() && isPlaced(other) && other->windowHandle() &&
            !other->windowHandle()->frameMargins().isNull())
            return other->windowHandle()->frameMargins();
    }
    return assumedFrame;
}

void WindowPlacement::fit(QWidget* window)
{
    if (!isPlaced(window) || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QMargins frame = frameAllowance(window);
    const QSize room = area.marginsRemoved(frame).size();
    // Never below the window's minimum: a window whose controls cannot shrink (a dialog of
    // Qt's) keeps them whole, and a form of ours scrolls instead (see the report designer).
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);

    // A dialog is where Qt put it (over its parent) or where the program put it; any other
    // window the program did not place is centred in the free area.
    const bool dialog = qobject_cast<QDialog*>(window) != nullptr;
    const bool moved = window->testAttribute(Qt::WA_Moved);
    QRect outer(window->pos(), size.grownBy(frame));
    if (!dialog && !moved)
        outer.moveCenter(area.center());
    const QPoint topLeft = keptInside(outer, area);
    if (topLeft != window->pos()) {
        window->move(topLeft);
        // Qt centres a dialog over its parent again at its next showing unless the program
        // moved it: this move is not the program's.
        if (dialog)
            window->setAttribute(Qt::WA_Moved, moved);
    }
}

QSize WindowPlacement::rememberedSize(const QString& key)
{
    QSettings ini(UserStateFile::path(), QSettings::IniFormat);
    ini.beginGroup(group);
    const QStringList parts = ini.value(key).toString().split(u'x');
    if (parts.size() != 2)
        return QSize();
    bool okWidth = false, okHeight = false;
    const QSize size(parts[0].toInt(&okWidth), parts[1].toInt(&okHeight));
    return okWidth && okHeight && size.width() > 0 && size.height() > 0 ? size : QSize();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (m_key.isEmpty()) {
        // Every window: fitted as its native window is shown, after the widget's own show
        // handling (Qt's dialogs size and centre themselves then) and before it is mapped.
        if (type == QEvent::Show && watched->isWindowType())
            fit(widgetOf(static_cast<QWindow*>(watched)));
        return false;
    }

    auto* window = static_cast<QWidget*>(parent());
    if (watched->isWindowType()) {
        if (type == QEvent::Show) {
            fit(window);
            m_shownSize = window->size();
        }
        return false;
    }
    if (watched != window)
        return false;
    if (type == QEvent::Show) {
        if (!m_restored) {
            m_restored = true;
            const QSize size = rememberedSize(m_key);
            if (size.isValid())
                window->resize(size);
        }
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
    } else if (!(window->windowState() &
                 (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) &&
               window->size() != m_shownSize) {
        // Kept only when the user changed it: a window made smaller to fit a small screen
        // opens at its own size again on a bigger one.
        QSettings ini(UserStateFile::path(), QSettings::IniFormat);
        ini.beginGroup(group);
        ini.setValue(m_key, u"%1x%2"_s.arg(window->width()).arg(window->height()));
    }
    return false;
}
