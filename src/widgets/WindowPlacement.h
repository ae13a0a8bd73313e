#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;
class QWindow;

// Keeps top-level windows and dialogs inside the part of the screen the desktop leaves free
// (QScreen::availableGeometry, without panels and docks), at any scale factor: a window
// bigger than that area is made smaller, down to its minimum size, and moved so that its
// frame - title bar included - lies inside it. A window Qt does not place itself (a dialog is
// centred over its parent) is centred in the area.
//
// installForApplication() does so for every window of the program as it is shown, Qt's own
// dialogs (message boxes, file and print dialogs) included; remember() also keeps a
// resizable window's size in the user's settings file (UserStateFile, group "Janelas") and
// gives it back the next time it opens, fitted to the screen it then opens on.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // Every top-level window of the application, as it is shown.
    static void installForApplication();
    // `window` opens at the size it had when last closed; `key` names it in the user's file.
    // It is fitted when shown, with or without installForApplication.
    static void remember(QWidget* window, const QString& key);
    // Fits `window` into the available area of its screen now.
    static void fit(QWidget* window);

    // The free area of the screen `window` is (or will be) shown on.
    static QRect availableArea(const QWidget* window);
    // The frame the window system draws round `window`: its own once known, else that of
    // another window of the program, else a title bar's and a border's worth.
    static QMargins frameAllowance(const QWidget* window);

    // The size remembered for `key`; invalid when none.
    static QSize rememberedSize(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowPlacement(QObject* parent, const QString& key = QString());
    static bool isPlaced(const QWidget* widget);
    static QWidget* widgetOf(QWindow* window);

    QString m_key; // empty: the application-wide filter
    bool m_restored = false;
    QSize m_shownSize; // the size it was shown at, after fitting
};
