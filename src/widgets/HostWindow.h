#pragma once

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Where the host application registers its main window and its multiple-document area, so
// that modules add their child windows to it and the wait animation finds the main window.
// Both are held weakly: a destroyed window reads back as null.
class HostWindow
{
public:
    static void setMainWindow(QMainWindow* window);
    static QMainWindow* mainWindow();
    static void setMdiArea(QMdiArea* area);
    static QMdiArea* mdiArea();

    // Puts `form` into the host's document area as a child window (it gets the form's title
    // and is deleted with it). Without a document area (tests, tools) the form stays a
    // top-level window and null is returned.
    static QMdiSubWindow* addChild(QWidget* form);
    // The child window that holds `form`, or null.
    static QMdiSubWindow* subWindowOf(const QWidget* form);
};
