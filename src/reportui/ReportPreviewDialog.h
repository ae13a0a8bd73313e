#pragma once

#include "report/ReportPageFeed.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QThread;
class ReportDialogs;
class ReportOutput;
class ReportPreviewView;

// "Visualizar": the report's pages in a window of their own, page 1 on the screen as soon as
// it is laid out while the rest are laid out on a thread of their own (ReportOutput::layOut
// into a ReportPageFeed). The page count ("Página 1 de N", the page box "/ N") shows "…"
// until the layout is through. A toolbar in Portuguese: print (the whole report or a range,
// through the same ReportDialogs as "Imprimir") and page set-up; first, previous, next and
// last page and the page box; zoom out, the zoom box, zoom in, fit the width, fit a page; one
// page, facing pages, every page. Keys: PgUp/PgDn, Home/End, Ctrl+P, Esc to close, Ctrl and
// the wheel to zoom. The pages come in the definition's size and orientation.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // What lays the pages out into the feed, on the layout's thread (default: the output's
    // own layout). It ends soon after the feed is stopped: closing the window waits for it.
    using Layout = std::function<void(ReportPageFeed& feed)>;

    ReportPreviewDialog(const ReportOutput& output, ReportDialogs& dialogs,
                        QWidget* parent = nullptr, Layout layout = {});
    ~ReportPreviewDialog() override; // stops the layout and waits for its thread

    ReportPreviewView* view() const { return m_view; }
    const ReportPageFeed& feed() const { return m_feed; }
    QString statusText() const; // "Página n de m"
    QPrinter& printer() { return m_printer; }

Q_SIGNALS:
    void pageDrawn(int index); // page `index` (0-based) has just reached the window's surface

protected:
    void done(int result) override;

private:
    QAction* addAction(const QString& name, const QString& text, const QKeySequence& keys,
                       void (ReportPreviewDialog::*slot)());
    void buildToolBar();
    // The window's size and place on the screen, in one spot for the host's placement.
    void placeWindow();
    void stopLayout();

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void singlePage();
    void facingPages();
    void overview();
    void pageSetup();
    void print();

    void pageBoxEntered();
    void zoomBoxEntered();
    void layoutFailed(const QString& message);
    void updateControls(); // the page texts, the zoom box and which actions apply

    const ReportOutput& m_output;
    ReportDialogs& m_dialogs;
    ReportPageFeed m_feed;
    QPrinter m_printer;
    ReportPreviewView* m_view = nullptr;
    QLineEdit* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_single = nullptr;
    QAction* m_facing = nullptr;
    QAction* m_overview = nullptr;
    QAction* m_fitWidth = nullptr;
    QAction* m_fitPage = nullptr;
    QThread* m_layout = nullptr;
};
