#include "screen/TfrmPlanoAbast.h"

#include "host/Consiste.h"
#include "host/UncaughtFailure.h"
#include "host/Zelkor.h"
#include "plan/PlanChangesSource.h"
#include "plan/PlanMessages.h"
#include "plan/ProductionSummarySource.h"
#include "plan/ReportColumns.h"
#include "reportui/TReportDesignerDialog.h"
#include "screen/ScreenLifecycle.h"
#include "widgets/FocusExitWatcher.h"
#include "widgets/Showavi.h"
#include "widgets/TBtnPesquisa.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDataSource.h"
#include "widgets/TDateEditPlus.h"
#include "widgets/TMaskEdit.h"
#include "widgets/TPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace {
// The companies picked in the pick list (IDCHECK "S"), as the list shows them.
QList<CompanySplit::Company> chosenCompanies(const ClientDataset& cdsCompanhia)
{
    const DataPacket list = cdsCompanhia.toPacket();
    const int check = list.fieldIndex(u"IDCHECK"_s);
    const int code = list.fieldIndex(u"CDCIA"_s);
    const int label = list.fieldIndex(u"DSCIA"_s);
    QList<CompanySplit::Company> out;
    for (const QVariantList& row : list.rows)
        if (check >= 0 && row.value(check).toString() == u"S")
            out.append({row.value(code).toString(), row.value(label).toString()});
    return out;
}

std::function<QDate()>& todaySlot()
{
    static std::function<QDate()> today;
    return today;
}
} // namespace

TfrmPlanoAbast::TfrmPlanoAbast(PlanSettings settings, QWidget* parent)
    : TfrmDadosGerRel(parent), m_settings(std::move(settings))
{
    setObjectName(u"frmPlanoAbast"_s);
    setWindowTitle(u"Plano de Abastecimento Global"_s);
    setHelpFile(u"Kivhelp.hlp"_s);
    setHelpContext(10133000);
    lblCodTela->setText(u"KIV33000"_s);
    lblCodRel->setText(u"Kiv330"_s);
    // The screen's message list replaces the base screen's whole, its lines included.
    TfrmDadosGerRel::msgPadrao.setMessages(planMessageLines());

    setupDesign(this);
    m_logic = std::make_unique<PlanLogic>(*this);
    m_logic->report.setToday([] { return TfrmPlanoAbast::today(); });

    qryFilial.setSQL({u"SELECT"_s, u"   CDFILIAL,"_s, u"   NMFILIAL"_s, u"FROM"_s, u"   FILIAL"_s,
                      u"WHERE"_s, u"   ((CDFILIAL = :P_CDFILIAL) OR (:P_TCDFILIAL = 'T'))"_s,
                      u"ORDER BY"_s, u"   CDFILIAL"_s});
    btpFilial->setDataSource(&qryFilial.result());
    btpFilial->setFields({u"CDFILIAL"_s, u"NMFILIAL"_s});
    btpFilial->setFieldLabel(u"CDFILIAL"_s, u"Código"_s);
    btpFilial->setFieldLabel(u"NMFILIAL"_s, u"Nome"_s);

    dtsCompanhia = new TDataSource(this);
    dtsCompanhia->setObjectName(u"dtsCompanhia"_s);
    dtsCompanhia->setColumns({{u"IDCHECK"_s, QString()}, {u"DSCIA"_s, u"Companhia"_s}});
    dtsCompanhia->setDataSet(&m_logic->cdsCompanhia);
    dbgCompanhia->setDataSource(dtsCompanhia);

    rpddPadrao->setDataSet(&m_logic->cdsTrabRelatorio);
    // A definition that does not say how the plan lays out its class groups (one written
    // before definitions said so) reads the work report dataset's own.
    const ReportColumns::GroupNames groups = ReportColumns::namesOf(QString());
    rpddPadrao->setClassGroups(
        {groups.heading, groups.serviceCode, groups.description, groups.quantity, groups.cycle});
    const ReportColumns::DataNames data = ReportColumns::dataNames();
    rpddPadrao->setDataColumns({data.branch, data.referenceDate, data.companyCode,
                                data.companyAbbreviation, data.quantityPrefix, data.legs});
    // The plan history: each plan printed or saved is recorded; "Alterações do Plano" compares.
    m_history = std::make_unique<PlanChangesSource>(*this, m_logic->cdsCompanhia,
                                                    m_logic->cdsTrabRelatorio, m_settings);
    rpddPadrao->setDerivedSource(
        PlanChangesSource::name(),
        [this](const ClientDataset& plan) { return m_history->dataset(plan); },
        // A plan whose legs were all cancelled lists them all as removed.
        ReportEngine::EmptyPlan::Reported);
    rpddPadrao->AfterOutput = [this](const ReportDefinition& definition, const ClientDataset&) {
        m_history->afterOutput(definition.dados);
    };
    // The reports made from the plan rather than printing it ("dados" of a definition).
    rpddPadrao->setDerivedSource(ProductionSummarySource::name(),
                                 &ProductionSummarySource::dataset);
    bindEvents();
}

TfrmPlanoAbast::~TfrmPlanoAbast()
{
    // The grid's data source goes before the datasets of the logic it shows.
    dbgCompanhia->setDataSource(nullptr);
    dtsCompanhia->setDataSet(nullptr);
}

void TfrmPlanoAbast::setToday(std::function<QDate()> today)
{
    todaySlot() = std::move(today);
}

QDate TfrmPlanoAbast::today()
{
    return todaySlot() ? todaySlot()() : QDate::currentDate();
}

// --- Event bindings: each handler runs through the host's failure handler ---

void TfrmPlanoAbast::bindEvents()
{
    bindCheckBoxes();
    bindGrid();
    bindBranch();
    // The flat button runs its handler through the failure handler itself.
    sbtCancelPV->OnClick = [this](QObject* sender) { sbtCancelPVClick(sender); };
    // Not wrapped: a failure or a cancel of the run must reach the report engine.
    rpddPadrao->BeforeGetQueryParams = [this](QVariantList& params, bool& flag) {
        rpddPadraoBeforeGetQueryParams(params, flag);
    };
    rpddPadrao->ChosenCompanies = [this] { return chosenCompanies(m_logic->cdsCompanhia); };
}

void TfrmPlanoAbast::bindCheckBoxes()
{
    // Every change of the checked state, by the user or by the logic, runs the box's handler
    // in the plan logic's table.
    for (const Chb which : PlanLogic::boxesWithHandler())
        connect(box(which), &QCheckBox::toggled, this,
                [this, which] { guarded([&] { m_logic->boxChanged(which); }); });
}

void TfrmPlanoAbast::bindGrid()
{
    dbgCompanhia->OnCellClick = [this](const TDBGrid::TColumn& column) {
        guarded([&] { dbgCompanhiaCellClick(column); });
    };
    dbgCompanhia->OnTitleClick = [this](const TDBGrid::TColumn& column) {
        guarded([&] { dbgCompanhiaTitleClick(column); });
    };
    // The key goes on to the grid in every case.
    dbgCompanhia->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
        guarded([&] { dbgCompanhiaKeyDown(key, shift); });
    };
    dbgCompanhia->OnDrawColumnCell = [this](TCanvas& canvas, const QRect& rect, int row,
                                            const TDBGrid::TColumn& column,
                                            TDBGrid::TGridDrawState state) {
        guarded([&] { dbgCompanhiaDrawColumnCell(canvas, rect, row, column, state); });
    };
}

void TfrmPlanoAbast::bindBranch()
{
    connect(medCdFilial, &QLineEdit::textChanged, this,
            [this] { guarded([this] { medCdFilialChange(); }); });
    // One focus move raises the code field's exit before the panel's; when the first puts
    // the focus back, the second does not run.
    connect(new FocusExitWatcher(medCdFilial), &FocusExitWatcher::Exit, this,
            [this] { guarded([this] { medCdFilialExit(); }); });
    connect(new FocusExitWatcher(panFilial), &FocusExitWatcher::Exit, this,
            [this] { guarded([this] { panFilialExit(); }); });
    connect(depDataRef, &TDateEditPlus::Exit, this,
            [this] { guarded([this] { depDataRefExit(); }); });
    // The lookup button runs these through the failure handler; a failure ends the lookup.
    btpFilial->OnBeforePesq = [this](QObject* sender, bool& proceed) {
        btpFilialBeforePesq(sender, proceed);
    };
    btpFilial->OnAfterPesq = [this](QObject* sender) { btpFilialAfterPesq(sender); };
}

// --- Lifecycle ---

void TfrmPlanoAbast::FormCreate(QObject* sender)
{
    TfrmDadosGerRel::FormCreate(sender);
    QWidget::repaint();
    {
        // The wait animation goes away however the opening ends.
        ShowAviScope avi(TShowAvi::CopyFile);
        m_logic->netPlanoAbast.Open();
    }
    m_logic->companies.AtualizaCia();
    boPrimVez = true;
}

void TfrmPlanoAbast::FormActivate(QObject* sender)
{
    TfrmDadosGerRel::FormActivate(sender);
    lblFilial->setEnabled(!Zelkor::ModuFili());
    medCdFilial->setEnabled(!Zelkor::ModuFili());
    btpFilial->setEnabled(!Zelkor::ModuFili());
    if (!boPrimVez)
        return;
    // First activation: work key, defaults, company list of the branch, report layout. A
    // failure leaves boPrimVez set, so the next activation does all of it again.
    // Its three calls travel to a remote server as one batch, a station far away waiting
    // once instead of three times: the work key, which comes first in any case, and the two
    // reads after it, each answered from there when it comes with the arguments foreseen here
    // (the branch as Vd_Filial leaves the field), or else called as usual.
    const QString branch = Zelkor::FiliProc();
    m_logic->netPlanoAbast.announceCalls(
        {m_logic->report.workKeyCall(),
         CompanyList::branchLoadCall(EmptyString(branch) ? branch : Ajusta(branch, 4)),
         m_logic->report.classListCall()});
    const auto announced = qScopeGuard([this] { m_logic->netPlanoAbast.endAnnounced(); });
    m_logic->report.fetchWorkKey();
    depDataRef->SetDate(today());
    medCdFilial->setText(Zelkor::FiliProc());
    medCdFilialExit();
    m_logic->report.layOut();
    boPrimVez = false;
    restoreCriteria();
}

void TfrmPlanoAbast::FormClose(QObject* sender, CloseAction& action)
{
    m_logic->netPlanoAbast.Close();
    boStCriado = false;
    TfrmDadosGerRel::FormClose(sender, action);
}

// --- Report actions ---

void TfrmPlanoAbast::checkBranchAndDate(bool mandatoryToo)
{
    Vd_Filial(false);
    Vd_Data(false);
    if (!mandatoryToo)
        return;
    Vd_Filial(true);
    Vd_Data(true);
}

void TfrmPlanoAbast::sbtPrintClick(QObject* sender)
{
    checkBranchAndDate(true);
    TfrmDadosGerRel::sbtPrintClick(sender);
}

void TfrmPlanoAbast::sbtPreviewClick(QObject* sender)
{
    checkBranchAndDate(true);
    TfrmDadosGerRel::sbtPreviewClick(sender);
}

void TfrmPlanoAbast::sbtSalvarComoClick(QObject* sender)
{
    checkBranchAndDate(true);
    TfrmDadosGerRel::sbtSalvarComoClick(sender);
}

void TfrmPlanoAbast::sbtReportEditClick(QObject* sender)
{
    // Editing the report needs no branch or date: only what is filled in is checked.
    checkBranchAndDate(false);
    TfrmDadosGerRel::sbtReportEditClick(sender);
}

void TfrmPlanoAbast::rpddPadraoBeforeGetQueryParams(QVariantList& params, bool& flag)
{
    Q_UNUSED(params);
    Q_UNUSED(flag);
    m_logic->run.generate();
    rememberCriteria();
    m_history->planGenerated();
    // The printout's header names the branch and date the plan was generated for.
    ReportContext header = rpddPadrao->headerValues();
    header.branchCode = medCdFilialText();
    header.branchName = edtNmFilial->text();
    header.referenceDate = depDataRefDate();
    rpddPadrao->setHeaderValues(header);
}

// --- Forwards to the plan logic ---

void TfrmPlanoAbast::dbgCompanhiaCellClick(const TDBGrid::TColumn& column)
{
    m_logic->companies.clickCell(column.FieldName);
}

void TfrmPlanoAbast::dbgCompanhiaTitleClick(const TDBGrid::TColumn& column)
{
    m_logic->companies.clickTitle(column.FieldName);
}

void TfrmPlanoAbast::dbgCompanhiaKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    m_logic->companies.pressKey(key, shift);
}

void TfrmPlanoAbast::sbtCancelPVClick(QObject* sender)
{
    Q_UNUSED(sender);
    m_logic->run.cancel();
}
