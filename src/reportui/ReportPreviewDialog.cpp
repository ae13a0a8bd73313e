#include "reportui/ReportPreviewDialog.h"

#include "host/MessageService.h"
#include "host/UncaughtFailure.h"
#include "report/ReportDialogs.h"
#include "report/ReportOutput.h"
#include "reportui/ReportPreviewView.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
const QList<int> zoomChoices{25, 50, 75, 100, 125, 150, 200, 300, 400};
} // namespace

ReportPreviewDialog::ReportPreviewDialog(const ReportOutput& output, ReportDialogs& dialogs,
                                         QWidget* parent, Layout layout)
    : QDialog(parent), m_output(output), m_dialogs(dialogs), m_feed(output.pageSetup()),
      m_printer(QPrinter::HighResolution)
{
    setObjectName(u"ReportPreviewDialog"_s);
    setWindowTitle(output.definition().title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    const ReportPageSetup setup = output.pageSetup();
    m_printer.setPageLayout(QPageLayout(setup.pageSize, setup.orientation, QMarginsF()));
    m_printer.setDocName(output.definition().title);

    m_view = new ReportPreviewView(m_feed, this);
    m_view->setObjectName(u"pages"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildToolBar();
    column->addWidget(findChild<QToolBar*>());
    column->addWidget(m_view, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(u"pageStatus"_s);
    m_status->setContentsMargins(8, 3, 8, 3);
    column->addWidget(m_status);

    connect(&m_feed, &ReportPageFeed::pagesAdded, m_view, &ReportPreviewView::pagesAdded);
    connect(&m_feed, &ReportPageFeed::pagesAdded, this, &ReportPreviewDialog::updateControls);
    connect(&m_feed, &ReportPageFeed::counted, m_view, &ReportPreviewView::counted);
    connect(&m_feed, &ReportPageFeed::counted, this, &ReportPreviewDialog::updateControls);
    connect(&m_feed, &ReportPageFeed::failed, this, &ReportPreviewDialog::layoutFailed);
    connect(m_view, &ReportPreviewView::currentPageChanged, this,
            &ReportPreviewDialog::updateControls);
    connect(m_view, &ReportPreviewView::zoomChanged, this, &ReportPreviewDialog::updateControls);
    connect(m_view, &ReportPreviewView::pageDrawn, this, &ReportPreviewDialog::pageDrawn);

    placeWindow();
    m_view->setPages(ReportPreviewView::Pages::Facing); // fits, whatever the size
    m_view->setPages(ReportPreviewView::Pages::Single);
    updateControls();
    m_view->setFocus();

    // The layout runs beside the window from the start: page 1 is drawn when it is laid out.
    if (!layout)
        layout = [&output](ReportPageFeed& feed) { output.layOut(feed); };
    m_layout = QThread::create([this, layout = std::move(layout)] { layout(m_feed); });
    m_layout->setObjectName(u"ReportPreviewLayout"_s);
    m_layout->start();
}

ReportPreviewDialog::~ReportPreviewDialog()
{
    stopLayout();
}

void ReportPreviewDialog::stopLayout()
{
    if (!m_layout)
        return;
    m_feed.stop();
    m_layout->wait();
    delete m_layout;
    m_layout = nullptr;
}

void ReportPreviewDialog::placeWindow()
{
    // Opens at the size its user last gave it (else 1100 x 760), always inside the screen's
    // free area.
    resize(1100, 760);
    WindowPlacement::remember(this, u"frmVisualizar"_s);
}

QAction* ReportPreviewDialog::addAction(const QString& name, const QString& text,
                                        const QKeySequence& keys,
                                        void (ReportPreviewDialog::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setToolTip(u"%1 (%2)"_s.arg(text, keys.toString(QKeySequence::NativeText)));
    }
    connect(action, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
    QWidget::addAction(action); // its keys work wherever the focus is in the window
    return action;
}

void ReportPreviewDialog::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(u"previewToolBar"_s);
    // The arrows as the style draws them, the rest in words (tips name every button).
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Printing first, where it stays in sight however narrow the window.
    bar->addAction(
        addAction(u"print"_s, u"Imprimir"_s, QKeySequence::Print, &ReportPreviewDialog::print));
    bar->addAction(
        addAction(u"pageSetup"_s, u"Configurar página"_s, {}, &ReportPreviewDialog::pageSetup));
    bar->addSeparator();
    m_first = addAction(u"firstPage"_s, u"Primeira página"_s, QKeySequence(Qt::Key_Home),
                        &ReportPreviewDialog::firstPage);
    m_previous = addAction(u"previousPage"_s, u"Página anterior"_s, QKeySequence(Qt::Key_PageUp),
                           &ReportPreviewDialog::previousPage);
    m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_previous->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    bar->addAction(m_first);
    bar->addAction(m_previous);
    m_pageBox = new QLineEdit(bar);
    m_pageBox->setObjectName(u"pageBox"_s);
    m_pageBox->setAlignment(Qt::AlignRight);
    m_pageBox->setValidator(new QIntValidator(1, 999999, m_pageBox));
    m_pageBox->setFixedWidth(m_pageBox->fontMetrics().horizontalAdvance(u"0000000"_s));
    m_pageBox->setToolTip(u"Página (Enter vai para ela)"_s);
    connect(m_pageBox, &QLineEdit::returnPressed, this,
            [this] { guarded([this] { pageBoxEntered(); }); });
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(bar);
    m_pageTotal->setObjectName(u"pageTotal"_s);
    m_pageTotal->setContentsMargins(4, 0, 6, 0);
    bar->addWidget(m_pageTotal);
    m_next = addAction(u"nextPage"_s, u"Próxima página"_s, QKeySequence(Qt::Key_PageDown),
                       &ReportPreviewDialog::nextPage);
    m_last = addAction(u"lastPage"_s, u"Última página"_s, QKeySequence(Qt::Key_End),
                       &ReportPreviewDialog::lastPage);
    m_next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    bar->addAction(m_next);
    bar->addAction(m_last);
    bar->addSeparator();

    // Short words on the buttons; the tips say them whole.
    QAction* zoomOut =
        addAction(u"zoomOut"_s, u"Reduzir"_s, QKeySequence::ZoomOut, &ReportPreviewDialog::zoomOut);
    zoomOut->setIconText(u"−"_s);
    bar->addAction(zoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(u"zoomBox"_s);
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    for (int percent : zoomChoices)
        m_zoomBox->addItem(u"%1%"_s.arg(percent));
    m_zoomBox->setToolTip(u"Zoom"_s);
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { guarded([this] { zoomBoxEntered(); }); });
    connect(m_zoomBox, &QComboBox::activated, this,
            [this] { guarded([this] { zoomBoxEntered(); }); });
    bar->addWidget(m_zoomBox);
    QAction* zoomIn =
        addAction(u"zoomIn"_s, u"Ampliar"_s, QKeySequence::ZoomIn, &ReportPreviewDialog::zoomIn);
    zoomIn->setIconText(u"+"_s);
    bar->addAction(zoomIn);
    m_fitWidth =
        addAction(u"fitWidth"_s, u"Ajustar à largura"_s, {}, &ReportPreviewDialog::fitWidth);
    m_fitPage = addAction(u"fitPage"_s, u"Ajustar à página"_s, {}, &ReportPreviewDialog::fitPage);
    auto* fits = new QActionGroup(this);
    for (QAction* a : {m_fitWidth, m_fitPage}) {
        a->setCheckable(true);
        fits->addAction(a);
        bar->addAction(a);
    }
    fits->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    bar->addSeparator();

    m_single = addAction(u"singlePage"_s, u"Uma página"_s, {}, &ReportPreviewDialog::singlePage);
    m_facing = addAction(u"facingPages"_s, u"Páginas lado a lado"_s, {},
                         &ReportPreviewDialog::facingPages);
    m_overview =
        addAction(u"overview"_s, u"Todas as páginas"_s, {}, &ReportPreviewDialog::overview);
    m_facing->setIconText(u"Lado a lado"_s);
    m_overview->setIconText(u"Todas"_s);
    auto* arrangements = new QActionGroup(this);
    for (QAction* a : {m_single, m_facing, m_overview}) {
        a->setCheckable(true);
        arrangements->addAction(a);
        bar->addAction(a);
    }
}

QString ReportPreviewDialog::statusText() const
{
    const int count = m_feed.count();
    return u"Página %1 de %2"_s.arg(m_view->currentPage() + 1)
        .arg(count >= 0 ? QString::number(count) : u"…"_s);
}

void ReportPreviewDialog::updateControls()
{
    const int current = m_view->currentPage();
    const int count = m_feed.count();
    const int last = m_view->pageCount() - 1;
    m_status->setText(statusText());
    if (!m_pageBox->hasFocus())
        m_pageBox->setText(QString::number(current + 1));
    m_pageTotal->setText(u"/ %1"_s.arg(count >= 0 ? QString::number(count) : u"…"_s));
    m_first->setEnabled(current > 0);
    m_previous->setEnabled(current > 0);
    m_next->setEnabled(current < last);
    m_last->setEnabled(current < last);
    if (!m_zoomBox->lineEdit()->hasFocus())
        m_zoomBox->setEditText(u"%1%"_s.arg(qRound(m_view->zoom())));
    m_fitWidth->setChecked(m_view->fit() == ReportPreviewView::Fit::Width);
    m_fitPage->setChecked(m_view->fit() == ReportPreviewView::Fit::Page);
    m_single->setChecked(m_view->pages() == ReportPreviewView::Pages::Single);
    m_facing->setChecked(m_view->pages() == ReportPreviewView::Pages::Facing);
    m_overview->setChecked(m_view->pages() == ReportPreviewView::Pages::Overview);
}

// A step is the pages side by side: two when they face, else one.
void ReportPreviewDialog::firstPage()
{
    m_view->showPage(0);
}

void ReportPreviewDialog::previousPage()
{
    m_view->showPage(m_view->currentPage() -
                     (m_view->pages() == ReportPreviewView::Pages::Facing ? 2 : 1));
}

void ReportPreviewDialog::nextPage()
{
    m_view->showPage(m_view->currentPage() +
                     (m_view->pages() == ReportPreviewView::Pages::Facing ? 2 : 1));
}

void ReportPreviewDialog::lastPage()
{
    m_view->showPage(m_view->pageCount() - 1);
}

void ReportPreviewDialog::zoomIn()
{
    m_view->zoomIn();
    updateControls();
}

void ReportPreviewDialog::zoomOut()
{
    m_view->zoomOut();
    updateControls();
}

void ReportPreviewDialog::fitWidth()
{
    m_view->setFit(ReportPreviewView::Fit::Width);
    updateControls();
}

void ReportPreviewDialog::fitPage()
{
    m_view->setFit(ReportPreviewView::Fit::Page);
    updateControls();
}

void ReportPreviewDialog::singlePage()
{
    m_view->setPages(ReportPreviewView::Pages::Single);
    updateControls();
}

void ReportPreviewDialog::facingPages()
{
    m_view->setPages(ReportPreviewView::Pages::Facing);
    updateControls();
}

void ReportPreviewDialog::overview()
{
    m_view->setPages(ReportPreviewView::Pages::Overview);
    updateControls();
}

void ReportPreviewDialog::pageSetup()
{
    m_dialogs.setupPage(m_printer);
}

void ReportPreviewDialog::print()
{
    // The same two steps as "Imprimir": the print dialog (printer, copies, pages), then the
    // report on the printer, laid out afresh for the range asked.
    if (m_dialogs.setupPrinter(m_printer))
        m_dialogs.print(m_output, m_printer);
}

void ReportPreviewDialog::pageBoxEntered()
{
    bool ok = false;
    const int page = m_pageBox->text().toInt(&ok);
    if (ok)
        m_view->showPage(page - 1);
    m_view->setFocus();
    updateControls();
}

void ReportPreviewDialog::zoomBoxEntered()
{
    QString text = m_zoomBox->currentText();
    text.remove(u'%');
    bool ok = false;
    const double percent = QLocale().toDouble(text.trimmed(), &ok);
    if (ok)
        m_view->setZoom(percent);
    m_view->setFocus();
    updateControls();
}

void ReportPreviewDialog::layoutFailed(const QString& message)
{
    MessageService::current().showError(message);
    reject();
}

void ReportPreviewDialog::done(int result)
{
    // The layout stops with the window: nobody looks at its pages any more.
    stopLayout();
    QDialog::done(result);
}
