#include "screen/TfrmPlanoAbastDesign.h"

#include "reportscreen/TfrmDadosGerRel.h"
#include "screen/PlanScreenImages.h"
#include "widgets/SystemColors.h"
#include "widgets/TAnimate.h"
#include "widgets/TBtnPesquisa.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"
#include "widgets/TDateEditPlus.h"
#include "widgets/TMaskEdit.h"
#include "widgets/TPanel.h"
#include "widgets/WidgetImages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>

using namespace Qt::Literals::StringLiterals;

namespace {

template <typename W>
W* place(W* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, QRect r,
                    bool checked, bool enabled = true)
{
    auto* box = place(new QCheckBox(caption, parent), name, r.x(), r.y(), r.width(), r.height());
    box->setFont(TfrmPlanoAbastDesign::designFont(false));
    box->setChecked(checked);
    box->setEnabled(enabled);
    return box;
}

QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption, QRect r)
{
    auto* box = place(new QGroupBox(caption, parent), name, r.x(), r.y(), r.width(), r.height());
    box->setFont(TfrmPlanoAbastDesign::designFont(true));
    return box;
}

TPanel* panel(QWidget* parent, const QString& name, QRect r, TPanel::TBevelCut outer,
              TPanel::TBevelCut inner, const QString& caption = u" "_s)
{
    auto* p = place(new TPanel(parent), name, r.x(), r.y(), r.width(), r.height());
    p->setBevelOuter(outer);
    p->setBevelInner(inner);
    p->setCaption(caption);
    return p;
}

QLabel* fixedLabel(QWidget* parent, const QString& name, const QString& caption, QRect r)
{
    auto* label = place(new QLabel(caption, parent), name, r.x(), r.y(), r.width(), r.height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Entries in the info-background colour (or another one), whatever their state.
void setBaseColour(QWidget* w, const QColor& colour)
{
    QPalette palette = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    w->setPalette(palette);
}

QLabel* hiddenImage(QWidget* parent, const QString& name, int left, int top,
                    PlanScreenImages::Check kind)
{
    auto* img = place(new QLabel(parent), name, left, top, 16, 16);
    img->setPixmap(QPixmap::fromImage(PlanScreenImages::checkImage(kind)));
    img->hide();
    return img;
}

} // namespace

QFont TfrmPlanoAbastDesign::designFont(bool bold)
{
    if (!QFont::substitutes(u"MS Sans Serif"_s).contains(u"DejaVu Sans"_s))
        QFont::insertSubstitution(u"MS Sans Serif"_s, u"DejaVu Sans"_s);
    QFont font(u"MS Sans Serif"_s);
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

void TfrmPlanoAbastDesign::setupDesign(TfrmDadosGerRel* form)
{
    QGroupBox* frame = form->grbDadosRel;
    // The bottom line under the report panel, then the scroll box with the three panels.
    bvlRel = place(new TBevel(frame), u"bvlRel"_s, 2, 37, 532, 10);
    bvlRel->stackUnder(form->bvlSeparator);
    form->bvlSeparator->raise();

    scbRel = place(new QScrollArea(frame), u"scbRel"_s, 2, 54, 532, 295);
    scbRel->setFrameShape(QFrame::NoFrame);
    scbRel->setFocusPolicy(Qt::NoFocus);
    scbRel->setWidgetResizable(true);
    scbRelContent = new QWidget;
    scbRelContent->setObjectName(u"scbRelContent"_s);
    scbRelContent->setMinimumSize(532, 267);
    scbRel->setWidget(scbRelContent);

    // Created in their tab order: criteria, companies, branch.
    panRel = panel(scbRelContent, u"panRel"_s, QRect(1, 33, 231, 234), TPanel::TBevelCut::bvNone,
                   TPanel::TBevelCut::bvNone);
    setupCriteria();
    panComp = panel(scbRelContent, u"panComp"_s, QRect(233, 35, 299, 232),
                    TPanel::TBevelCut::bvNone, TPanel::TBevelCut::bvNone);
    setupCompanies();
    panFilial = panel(scbRelContent, u"panFilial"_s, QRect(0, 0, 532, 32),
                      TPanel::TBevelCut::bvLowered, TPanel::TBevelCut::bvRaised, u"panFilial"_s);
    setupBranch();

    setupImages(form->panMenu);
    setupBusyPanel(form);
    setupTabOrder();
}

void TfrmPlanoAbastDesign::setupBranch()
{
    lblFilial = fixedLabel(panFilial, u"lblFilial"_s, u"Filial"_s, QRect(6, 8, 56, 13));
    lblFilial->setFont(designFont(true));

    medCdFilial = place(new TMaskEdit(panFilial), u"medCdFilial"_s, 64, 5, 40, 21);
    medCdFilial->setEditMask(u">aaaa;0; "_s);
    setBaseColour(medCdFilial, SystemColors::infoBk());

    btpFilial = place(new TBtnPesquisa(panFilial), u"btpFilial"_s, 108, 5, 21, 21);
    btpFilial->setToolTip(u"Pesquisar"_s);
    btpFilial->setGlyph(WidgetImages::pesquisaGlyph());
    btpFilial->setTitle(u"Filial"_s);
    btpFilial->Associate(medCdFilial);
    btpFilial->setEmptyError(u"Filial não cadastrada."_s);

    edtNmFilial = place(new QLineEdit(panFilial), u"edtNmFilial"_s, 134, 5, 390, 21);
    edtNmFilial->setEnabled(false);
    edtNmFilial->setFocusPolicy(Qt::NoFocus);
    setBaseColour(edtNmFilial, SystemColors::btnFace());
}

void TfrmPlanoAbastDesign::setupCriteria()
{
    panDtRef = panel(panRel, u"panDtRef"_s, QRect(2, -2, 232, 30), TPanel::TBevelCut::bvNone,
                     TPanel::TBevelCut::bvNone);
    lblDtRef = fixedLabel(panDtRef, u"lblDtRef"_s, u"Data Referência"_s, QRect(6, 7, 120, 13));
    lblDtRef->setFont(designFont(true));
    depDataRef = place(new TDateEditPlus(panDtRef), u"depDataRef"_s, 128, 4, 100, 21);
    setBaseColour(depDataRef, SystemColors::infoBk());
    depDataRef->setValidDateColor(Qt::blue);
    depDataRef->setWeekdayNames({u"Domingo"_s, u"Segunda"_s, u"Terça"_s, u"Quarta"_s, u"Quinta"_s,
                                 u"Sexta"_s, u"Sábado"_s});
    depDataRef->setButtonGlyph(WidgetImages::calendarGlyph());

    grbtpcia = groupBox(panRel, u"grbtpcia"_s, u"Tipo de Companhia"_s, QRect(2, 27, 126, 57));
    chbnacional = checkBox(grbtpcia, u"chbnacional"_s, u"Nacional"_s, QRect(10, 17, 113, 17), true);
    chbinternacional =
        checkBox(grbtpcia, u"chbinternacional"_s, u"Internacional"_s, QRect(10, 35, 113, 17), true);

    grbperfil = groupBox(panRel, u"grbperfil"_s, u"Perfil do Vôo"_s, QRect(2, 85, 126, 57));
    chbregular = checkBox(grbperfil, u"chbregular"_s, u"Regular"_s, QRect(10, 17, 112, 17), true);
    chbextras = checkBox(grbperfil, u"chbextras"_s, u"Extras"_s, QRect(10, 35, 112, 17), true);

    grbtpservico =
        groupBox(panRel, u"grbtpservico"_s, u"Tipo de Serviço"_s, QRect(2, 143, 126, 91));
    chbrefeicao =
        checkBox(grbtpservico, u"chbrefeicao"_s, u"Refeição"_s, QRect(10, 15, 111, 17), true);
    chbmiscelanea =
        checkBox(grbtpservico, u"chbmiscelanea"_s, u"Miscelânea"_s, QRect(10, 33, 111, 17), true);
    chbhanding =
        checkBox(grbtpservico, u"chbhanding"_s, u"Handling"_s, QRect(10, 51, 111, 17), true);
    chbManuseio =
        checkBox(grbtpservico, u"chbManuseio"_s, u"Manuseio"_s, QRect(10, 69, 111, 17), true);
    // The service flags start as the boxes' tags.
    chbrefeicao->setProperty("Tag", 1);
    chbmiscelanea->setProperty("Tag", 2);
    chbhanding->setProperty("Tag", 3);
    chbManuseio->setProperty("Tag", 5);

    grbperiodicidade =
        groupBox(panRel, u"grbperiodicidade"_s, u"Periodicidade"_s, QRect(132, 27, 97, 207));
    chbtodas = checkBox(grbperiodicidade, u"chbtodas"_s, u"Todas"_s, QRect(9, 19, 84, 17), true);
    chbdiaria =
        checkBox(grbperiodicidade, u"chbdiaria"_s, u"Diária"_s, QRect(9, 39, 84, 17), false, false);
    const struct
    {
        QCheckBox** box;
        QString name;
        QString caption;
    } weekdays[] = {
        {&chbdom, u"chbdom"_s, u"Domingo"_s}, {&chbseg, u"chbseg"_s, u"Segunda"_s},
        {&chbter, u"chbter"_s, u"Terça"_s},   {&chbqua, u"chbqua"_s, u"Quarta"_s},
        {&chbqui, u"chbqui"_s, u"Quinta"_s},  {&chbsex, u"chbsex"_s, u"Sexta"_s},
        {&chbsab, u"chbsab"_s, u"Sábado"_s},
    };
    int top = 59;
    for (const auto& day : weekdays) {
        *day.box =
            checkBox(grbperiodicidade, day.name, day.caption, QRect(9, top, 84, 17), false, false);
        top += 20;
    }
}

void TfrmPlanoAbastDesign::setupCompanies()
{
    dbgCompanhia = place(new TDBGrid(panComp), u"dbgCompanhia"_s, 0, 0, 299, 232);
    setBaseColour(dbgCompanhia, SystemColors::infoBk());
    QFont symbol(u"DejaVu Sans"_s); // has the heavy check mark
    symbol.setPointSize(8);
    dbgCompanhia->setColumns({
        {u"IDCHECK"_s, 17, QString(QChar(0x2714)), symbol},
        {u"DSCIA"_s, 250, u"Companhia"_s, designFont(false)},
    });
    QPalette palette = dbgCompanhia->horizontalHeader()->palette();
    palette.setColor(QPalette::ButtonText, SystemColors::windowText());
    dbgCompanhia->horizontalHeader()->setPalette(palette);
}

void TfrmPlanoAbastDesign::setupImages(QWidget* panMenu)
{
    imgCheck = hiddenImage(panMenu, u"imgCheck"_s, 438, 3, PlanScreenImages::Check::Check);
    imgUncheck = hiddenImage(panMenu, u"imgUncheck"_s, 453, 3, PlanScreenImages::Check::Uncheck);
    imgDesCheck = hiddenImage(panMenu, u"imgDesCheck"_s, 474, 3, PlanScreenImages::Check::DesCheck);
    imgDesUnCheck =
        hiddenImage(panMenu, u"imgDesUnCheck"_s, 489, 3, PlanScreenImages::Check::DesUnCheck);
}

void TfrmPlanoAbastDesign::setupBusyPanel(TfrmDadosGerRel* form)
{
    // A child of the window, last of all, so that it lies over the frame.
    panAnim = panel(form, u"panAnim"_s, QRect(92, 125, 304, 137), TPanel::TBevelCut::bvRaised,
                    TPanel::TBevelCut::bvNone);
    panAnim->setBorderWidth(6);
    panAnim->hide();
    panServ = panel(panAnim, u"panServ"_s, QRect(7, 7, 290, 123), TPanel::TBevelCut::bvLowered,
                    TPanel::TBevelCut::bvRaised);

    anmAnim = place(new TAnimate(panServ), u"anmAnim"_s, 8, 10, 272, 60);
    anmAnim->setStopFrame(34);

    lblAnim = fixedLabel(panServ, u"lblAnim"_s, u"Agrupando serviços. Aguarde..."_s,
                         QRect(7, 72, 161, 13));
    lblAnim->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblVoo = fixedLabel(panServ, u"lblVoo"_s, u"Vôo"_s, QRect(7, 89, 198, 13));
    lblVoo->hide();

    sbtCancelPV = place(new TButtonFlat(panServ), u"sbtCancelPV"_s, 213, 83, 72, 21);
    sbtCancelPV->setCaption(u"Cancelar"_s);
    sbtCancelPV->setGlyph(PlanScreenImages::cancelGlyph());
    sbtCancelPV->hide();

    pgbAgrupServ = place(new QProgressBar(panServ), u"pgbAgrupServ"_s, 2, 107, 286, 13);
    pgbAgrupServ->setRange(0, 100);
    pgbAgrupServ->setValue(0);
    pgbAgrupServ->setTextVisible(false);
    panAnim->raise();
}

void TfrmPlanoAbastDesign::setupTabOrder()
{
    // Within the scroll box: the criteria panel (date, then the boxes group by group), the
    // company grid, then the branch code. The name field is never reached by tabbing.
    const QList<QWidget*> order = {
        depDataRef,  chbnacional,   chbinternacional, chbregular,   chbextras,
        chbrefeicao, chbmiscelanea, chbhanding,       chbManuseio,  chbtodas,
        chbdiaria,   chbdom,        chbseg,           chbter,       chbqua,
        chbqui,      chbsex,        chbsab,           dbgCompanhia, medCdFilial,
    };
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}
