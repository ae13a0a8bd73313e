#include "reportscreen/TfrmDadosGerRel.h"

#include "base/HostError.h"
#include "host/UncaughtFailure.h"
#include "reportui/QtReportDialogs.h"
#include "reportui/TReportDesignerDialog.h"
#include "widgets/HelpService.h"
#include "widgets/HostWindow.h"
#include "widgets/TButtonFlat.h"
#include "widgets/WidgetImages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QShortcut>

using namespace Qt::Literals::StringLiterals;

namespace {
QString& reportsDirectorySlot()
{
    static QString dir;
    return dir;
}

TfrmDadosGerRel::DialogsFactory& factorySlot()
{
    static TfrmDadosGerRel::DialogsFactory factory;
    return factory;
}

// The base screen's own messages; a derived screen replaces the list whole and carries them.
QStringList baseMessageLines()
{
    return {u"Arq_Rel_Err|O arquivo contendo a definição do Relatório de código '%s' não foi "
            u"encontrado no diretório '%s'."_s,
            u"NovoCaption|Título do Relatório"_s, u"NovoPrompt|Informe o título do relatório:"_s,
            u"Erro|Nenhum ítem foi selecionado."_s, u"Qry_Vaz|Nenhum registro encontrado."_s};
}

TButtonFlat* actionButton(QWidget* parent, const QString& name, const QString& caption,
                          const QPixmap& glyph, const QRect& place)
{
    auto* b = new TButtonFlat(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setGlyph(glyph);
    b->setGeometry(place);
    return b;
}
} // namespace

TfrmDadosGerRel::TfrmDadosGerRel(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"frmDadosGerRel"_s);
    QFont screenFont(u"MS Sans Serif"_s);
    screenFont.setPixelSize(11);
    setFont(screenFont);
    setFixedSize(536, 378);
    msgPadrao.setMessages(baseMessageLines());
    buildFrame();
    buildMenu();

    rpddPadrao = new TReportDesignerDialog(this);
    rpddPadrao->setObjectName(u"rpddPadrao"_s);
    if (!reportsDirectory().isEmpty())
        rpddPadrao->setReportsDirectory(reportsDirectory());
    const DialogsFactory& factory = factorySlot();
    rpddPadrao->setDialogs(factory ? factory(this) : std::make_shared<QtReportDialogs>(this));
    connect(rpddPadrao, &ReportEngine::reportNamesChanged, this,
            [this] { guarded([this] { fillReportNames(); }); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        guarded([this] { HelpService::current().showHelp(m_helpFile, m_helpContext); });
    });
}

TfrmDadosGerRel::~TfrmDadosGerRel() = default;

void TfrmDadosGerRel::addActionShortcut(TButtonFlat* button, const QString& tip,
                                        const QKeySequence& keys)
{
    // The screen's own shortcut, not the button's: the button's would be the whole main
    // window's, and two report screens open side by side would take the same keys.
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(button->objectName() + u"Shortcut"_s);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // click() does nothing on a disabled button: locked controls take no key either.
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    button->setToolTip(u"%1 (%2)"_s.arg(tip, keys.toString(QKeySequence::NativeText)));
}

void TfrmDadosGerRel::buildFrame()
{
    panMenu = new QFrame(this);
    panMenu->setObjectName(u"panMenu"_s);
    panMenu->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panMenu->setGeometry(0, 0, 536, 27);
    sbtPrint = actionButton(panMenu, u"sbtPrint"_s, u"Imprimir"_s, WidgetImages::printGlyph(),
                            QRect(3, 2, 86, 23));
    sbtPreview = actionButton(panMenu, u"sbtPreview"_s, u"Visualizar"_s,
                              WidgetImages::previewGlyph(), QRect(91, 2, 86, 23));
    sbtSalvarComo = actionButton(panMenu, u"sbtSalvarComo"_s, u"Salvar como"_s,
                                 WidgetImages::saveGlyph(), QRect(179, 2, 96, 23));
    sbtReportEdit = actionButton(panMenu, u"sbtReportEdit"_s, u"Editar"_s,
                                 WidgetImages::editGlyph(), QRect(277, 2, 86, 23));
    addActionShortcut(sbtPrint, u"Imprimir o relatório"_s, QKeySequence(u"Ctrl+P"_s));
    addActionShortcut(sbtPreview, u"Visualizar o relatório"_s, QKeySequence(u"Ctrl+Shift+V"_s));
    addActionShortcut(sbtSalvarComo, u"Salvar o relatório em arquivo"_s, QKeySequence(u"Ctrl+S"_s));
    addActionShortcut(sbtReportEdit, u"Editar a definição do relatório"_s,
                      QKeySequence(u"Ctrl+E"_s));
    sbtPrint->OnClick = [this](QObject* s) { sbtPrintClick(s); };
    sbtPreview->OnClick = [this](QObject* s) { sbtPreviewClick(s); };
    sbtSalvarComo->OnClick = [this](QObject* s) { sbtSalvarComoClick(s); };
    sbtReportEdit->OnClick = [this](QObject* s) { sbtReportEditClick(s); };

    lblCodRel = new QLabel(panMenu);
    lblCodRel->setObjectName(u"lblCodRel"_s);
    lblCodRel->setGeometry(392, 7, 34, 13);

    grbDadosRel = new QGroupBox(this);
    grbDadosRel->setObjectName(u"grbDadosRel"_s);
    grbDadosRel->setGeometry(0, 27, 536, 351);

    panRelat = new QFrame(grbDadosRel);
    panRelat->setObjectName(u"panRelat"_s);
    panRelat->setFrameStyle(QFrame::NoFrame);
    panRelat->setGeometry(2, 8, 532, 29);
    lblRelat = new QLabel(u"Relatório"_s, panRelat);
    lblRelat->setObjectName(u"lblRelat"_s);
    lblRelat->setGeometry(4, 8, 56, 13);
    cbbReportNames = new QComboBox(panRelat);
    cbbReportNames->setObjectName(u"cbbReportNames"_s);
    cbbReportNames->setGeometry(62, 4, 462, 21);
    lblRelat->setBuddy(cbbReportNames);

    bvlSeparator = new QFrame(grbDadosRel);
    bvlSeparator->setObjectName(u"bvlSeparator"_s);
    bvlSeparator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bvlSeparator->setGeometry(2, 47, 532, 2);

    // The screen code stands over the right end of the menu panel.
    lblCodTela = new QLabel(this);
    lblCodTela->setObjectName(u"lblCodTela"_s);
    lblCodTela->setGeometry(481, 7, 51, 13);
    lblCodTela->raise();
    // The two codes have fixed widths made for the desktop's narrow system font; a
    // condensed face keeps them whole where that font is missing.
    for (QLabel* code : {lblCodTela, lblCodRel}) {
        QFont narrow = code->font();
        narrow.setStretch(QFont::Condensed);
        code->setFont(narrow);
    }
}

void TfrmDadosGerRel::buildMenu()
{
    ppmEditReport = new QMenu(this);
    ppmEditReport->setObjectName(u"ppmEditReport"_s);
    ppmEditReport->addAction(u"Editar relatório"_s, this,
                             [this] { guarded([this] { sbtReportEditClick(sbtReportEdit); }); });
    ppmSalvarRelatorio = new QMenu(this);
    ppmSalvarRelatorio->setObjectName(u"ppmSalvarRelatorio"_s);
    ppmSalvarRelatorio->addAction(u"Salvar como..."_s, this, [this] {
        guarded([this] { sbtSalvarComoClick(sbtSalvarComo); });
    });
    // The menus are the buttons' context menus.
    for (const auto& entry :
         {std::pair{sbtReportEdit, ppmEditReport}, std::pair{sbtSalvarComo, ppmSalvarRelatorio}}) {
        // Named, not a structured binding: the lambda below captures them.
        TButtonFlat* button = entry.first;
        QMenu* menu = entry.second;
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, menu,
                [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    }
}

void TfrmDadosGerRel::setReportsDirectory(const QString& directory)
{
    reportsDirectorySlot() = directory;
}

QString TfrmDadosGerRel::reportsDirectory()
{
    return reportsDirectorySlot();
}

TfrmDadosGerRel::DialogsFactory TfrmDadosGerRel::setDialogsFactory(DialogsFactory factory)
{
    DialogsFactory previous = std::move(factorySlot());
    factorySlot() = std::move(factory);
    return previous;
}

void TfrmDadosGerRel::Create()
{
    if (m_created)
        return;
    m_created = true;
    guarded([this] { FormCreate(this); });
}

// --- Handlers of the base screen ---

void TfrmDadosGerRel::FormCreate(QObject*)
{
    rpddPadrao->setReportCode(lblCodRel->text());
    rpddPadrao->setMessages(&msgPadrao);
    // No definition for the report code ("Arq_Rel_Err") must not stop the derived screen's
    // own creation: the message is shown and the screen is set up without report names.
    try {
        fillReportNames();
    } catch (...) {
        handleUncaughtFailure(std::current_exception());
    }
}

void TfrmDadosGerRel::FormActivate(QObject*) {}

void TfrmDadosGerRel::FormClose(QObject*, CloseAction& action)
{
    action = CloseAction::Free;
}

void TfrmDadosGerRel::sbtPrintClick(QObject*)
{
    chooseReport();
    runReportAction(&ReportEngine::print);
}

void TfrmDadosGerRel::sbtPreviewClick(QObject*)
{
    chooseReport();
    runReportAction(&ReportEngine::preview);
}

void TfrmDadosGerRel::sbtSalvarComoClick(QObject*)
{
    chooseReport();
    runReportAction(&ReportEngine::saveAs);
}

void TfrmDadosGerRel::sbtReportEditClick(QObject*)
{
    chooseReport();
    runReportAction(&ReportEngine::edit);
}

void TfrmDadosGerRel::runReportAction(void (ReportEngine::*action)())
{
    ++m_reportActions;
    const auto done = qScopeGuard([this] { --m_reportActions; });
    (rpddPadrao->*action)();
}

void TfrmDadosGerRel::lockReportControls(bool locked)
{
    cbbReportNames->setEnabled(!locked);
    panMenu->setEnabled(!locked);
}

void TfrmDadosGerRel::fillReportNames()
{
    // Keep the report in use: the engine's (a definition the designer just saved under a new
    // name), else the one shown.
    QString chosen = rpddPadrao->reportName().isEmpty() ? cbbReportNames->currentText()
                                                        : rpddPadrao->reportName();
    cbbReportNames->clear();
    const QStringList names = rpddPadrao->reportNames();
    // At first the first definition that prints the plan itself: a report made from the plan
    // ("dados") never becomes the one a screen opens on by sorting first.
    for (qsizetype i = 0; chosen.isEmpty() && i < names.size(); ++i) {
        try {
            if (rpddPadrao->catalog().load(names.at(i)).dados.isEmpty())
                chosen = names.at(i);
        } catch (const HostError&) {
            // A broken definition is told when it is used.
        }
    }
    cbbReportNames->addItems(names);
    const int at = cbbReportNames->findText(chosen);
    cbbReportNames->setCurrentIndex(at >= 0 ? at : (names.isEmpty() ? -1 : 0));
}

void TfrmDadosGerRel::chooseReport()
{
    rpddPadrao->setReportName(cbbReportNames->currentIndex() >= 0 ? cbbReportNames->currentText()
                                                                  : QString());
}

// --- Window: showing, activation, closing ---

QMdiSubWindow* TfrmDadosGerRel::subWindow() const
{
    return HostWindow::subWindowOf(this);
}

void TfrmDadosGerRel::Show()
{
    m_inShow = true;
    const auto done = qScopeGuard([this] { m_inShow = false; });
    QMdiSubWindow* sub = subWindow();
    if (!sub && !parentWidget()) {
        sub = HostWindow::addChild(this);
        // A fixed-size screen: no maximise button on its frame.
        if (sub)
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    }
    if (sub) {
        watchDocumentArea();
        sub->show();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        show();
        raise();
        activateWindow();
    }
    activateIfNeeded();
}

void TfrmDadosGerRel::setNormalState()
{
    QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
    frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    frame->showNormal();
}

bool TfrmDadosGerRel::Close()
{
    if (QMdiSubWindow* sub = subWindow())
        return sub->close();
    return close();
}

void TfrmDadosGerRel::watchDocumentArea()
{
    QMdiSubWindow* sub = subWindow();
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || m_watchedArea == area)
        return;
    m_watchedArea = area;
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* now) {
        // Only a move to another child window ends this one's activation: the main window
        // losing and regaining the focus (a message box) is no new activation.
        if (!now)
            return;
        if (now != subWindow()) {
            m_active = false;
            return;
        }
        activateIfNeeded();
    });
}

void TfrmDadosGerRel::activateIfNeeded()
{
    if (m_active || !isVisible())
        return;
    m_active = true;
    guarded([this] { FormActivate(this); });
}

void TfrmDadosGerRel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchDocumentArea();
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_inShow)
            return;
        QMdiSubWindow* sub = subWindow();
        QMdiArea* area = sub ? sub->mdiArea() : nullptr;
        if (!area || !area->activeSubWindow() || area->activeSubWindow() == sub)
            activateIfNeeded();
    }
}

bool TfrmDadosGerRel::event(QEvent* event)
{
    // A top-level screen (no document area, e.g. a tool) is activated the first time its
    // window is; being a window of its own, it would otherwise be activated again each time
    // a message box over it closes.
    if (event->type() == QEvent::WindowActivate && isWindow())
        activateIfNeeded();
    return QWidget::event(event);
}

void TfrmDadosGerRel::closeEvent(QCloseEvent* event)
{
    if (m_reportActions > 0) {
        event->ignore();
        return;
    }
    CloseAction action = CloseAction::Hide;
    bool failed = true;
    guarded([&] {
        FormClose(this, action);
        failed = false;
    });
    QMdiSubWindow* sub = subWindow();
    if (failed || action == CloseAction::None) {
        event->ignore();
        return;
    }
    if (action == CloseAction::Minimize) {
        event->ignore();
        (sub ? static_cast<QWidget*>(sub) : this)->showMinimized();
        return;
    }
    m_active = false;
    if (sub)
        sub->setAttribute(Qt::WA_DeleteOnClose, action == CloseAction::Free);
    else
        setAttribute(Qt::WA_DeleteOnClose, action == CloseAction::Free);
    event->accept();
}
