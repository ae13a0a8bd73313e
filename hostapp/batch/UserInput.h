#pragma once

#include <QPoint>
#include <QString>
#include <Qt>
#include <chrono>
#include <optional>

class QCheckBox;
class QWidget;

// A user's mouse and keyboard, for a program that works a screen as a user would: each
// input is sent as the events a user's gives (through Qt's public event API), so that
// the screen's focus, exit and check rules run as they do for a user.
//
// A click gives the focus first, as the application gives it on a user's press (the first
// widget under the point, from the one clicked up to its window, whose policy takes focus
// by click), then delivers the press and the release at the point; a key is its press and
// release, wrapped in those of its Shift and Control keys. Events go to the widget given (for
// a list or grid, its viewport), and travel up to its parents while nobody takes them.
class UserInput
{
public:
    // A left click at `at` in the widget's coordinates (default: its centre).
    static void click(QWidget* widget, std::optional<QPoint> at = std::nullopt);
    // A click on a check box's indicator, where a user aims.
    static void clickIndicator(QCheckBox* box);
    // One key: its press and release, with the text it types (none for a control key).
    // Modifiers other than Shift and Control are given to the key only.
    static void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString());
    // Types the text, a key per character.
    static void type(QWidget* widget, const QString& text);

    // Lets the event loop run until the widget's window is the active one, at most `limit`;
    // true when it is.
    static bool waitUntilActive(QWidget* widget, std::chrono::milliseconds limit);
};
