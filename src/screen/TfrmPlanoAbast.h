#pragma once

#include "dataset/TADOIBQuery.h"
#include "plan/PlanLogic.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "screen/TfrmPlanoAbastDesign.h"
#include "widgets/PaintPacer.h"
#include "widgets/TDBGrid.h"

#include <QDate>
#include <functional>
#include <memory>

class PlanChangesSource;
class PlanScreenDriver;
class QCheckBox;
class TDataSource;

// The global supply plan screen ("Plano de Abastecimento Global"): the base report screen
// with the branch and reference date, the selections, the company grid and the busy panel.
// It binds its controls to the plan logic (PlanLogic), for which it is the view, checks the
// branch and the date, and puts those checks in front of the base screen's report actions.
class TfrmPlanoAbast : public TfrmDadosGerRel, public PlanView, protected TfrmPlanoAbastDesign
{
    Q_OBJECT

public:
    // `settings`: the plan's settings the host handed the module.
    explicit TfrmPlanoAbast(PlanSettings settings = {}, QWidget* parent = nullptr);
    ~TfrmPlanoAbast() override;

    // --- Lifecycle (base handlers called first, or last for the close) ---
    void FormCreate(QObject* sender) override;
    void FormActivate(QObject* sender) override;
    void FormClose(QObject* sender, CloseAction& action) override;

    // --- Report actions: the branch and date checks, then the base action ---
    void sbtPrintClick(QObject* sender) override;
    void sbtPreviewClick(QObject* sender) override;
    void sbtSalvarComoClick(QObject* sender) override;
    void sbtReportEditClick(QObject* sender) override;

    // --- Branch and reference date ---
    void Vd_Filial(bool boObrigatorio);
    void Vd_Data(bool boObrigatorio);
    void medCdFilialChange();
    void medCdFilialExit();
    void panFilialExit();
    void btpFilialBeforePesq(QObject* sender, bool& boPesquisa);
    void btpFilialAfterPesq(QObject* sender);
    void depDataRefExit();

    // --- Company grid, report engine, busy panel: one-line forwards to the plan logic (the
    // boxes go through its table of box handlers, PlanLogic::boxChanged) ---
    void dbgCompanhiaDrawColumnCell(TCanvas& canvas, const QRect& rect, int row,
                                    const TDBGrid::TColumn& column, TDBGrid::TGridDrawState state);
    void dbgCompanhiaCellClick(const TDBGrid::TColumn& column);
    void dbgCompanhiaTitleClick(const TDBGrid::TColumn& column);
    // The key goes on to the grid afterwards in every case (never consumed).
    void dbgCompanhiaKeyDown(int& key, Qt::KeyboardModifiers shift);
    // Reads and changes neither argument.
    void rpddPadraoBeforeGetQueryParams(QVariantList& params, bool& flag);
    // "Cancelar": noticed at the start of the next leg.
    void sbtCancelPVClick(QObject* sender);

    // The controls by what they are for, for a program that works the screen as a user would.
    std::unique_ptr<PlanScreenDriver> driver();
    // The logic behind the screen, with the connection and the datasets.
    PlanLogic& logic() { return *m_logic; }
    // The plan history's side of the screen: what the plan held was generated for.
    const PlanChangesSource& changesSource() const { return *m_history; }
    // The branch query; its result is the data source of the lookup list.
    TADOIBQuery qryFilial;
    // The company grid's data source. The report engine reads cdsTrabRelatorio itself.
    TDataSource* dtsCompanhia = nullptr;

    // Today's date for the first activation; the system date unless a test replaces it.
    static void setToday(std::function<QDate()> today);
    static QDate today();
    // Paces the busy panel's redraws during a run; tests replace its clock.
    PaintPacer& busyPanelPainter() { return m_busyPanelPainter; }

    // --- PlanView ---
    bool checked(Chb box) const override;
    void setChecked(Chb box, bool on) override;
    bool enabled(Chb box) const override;
    void setEnabled(Chb box, bool on) override;
    using TfrmDadosGerRel::setEnabled;
    int tag(Chb box) const override;
    void setTag(Chb box, int value) override;
    QString medCdFilialText() const override;
    void dtsCompanhiaDetach() override;
    void dtsCompanhiaAttach() override;
    void dbgCompanhiaRefresh() override;
    QString dbgCompanhiaSelectedField() const override;
    void setBusyCursor(bool busy) override;
    QDate depDataRefDate() const override;
    const TMessages& msgPadrao() const override { return TfrmDadosGerRel::msgPadrao; }
    void showPreparing(const QString& caption) override;
    void showCancel() override;
    void showLeg(int n, int count, const QString& label) override;
    void showServiceLine(const QString& label) override;
    void showIdle() override;
    void lockBaseControls() override;
    void processEvents() override;
    void repaint() override;
    void ActiveShowAvi() override;
    void DeactiveShowAvi() override;

private:
    void bindEvents();
    void bindCheckBoxes();
    void bindGrid();
    void bindBranch();
    void checkBranchAndDate(bool mandatoryToo);
    // LembrarCriterios: the last criteria back on first activation, kept after each plan.
    void restoreCriteria();
    void rememberCriteria() const;
    QCheckBox* box(Chb which) const;
    // The busy panel's controls, each marked for the paced redraw when it changes.
    void setPanAnimVisible(bool visible);
    void setPanAnimHeight(int height);
    void setLblVooText(const QString& text);
    void setLblVooVisible(bool visible);

    const PlanSettings m_settings;
    std::unique_ptr<PlanLogic> m_logic;
    // The plan history's side of the screen: records the plans, makes the changes report.
    std::unique_ptr<PlanChangesSource> m_history;
    PaintPacer m_busyPanelPainter;
    // The busy panel was shown or resized since the last redraw: the next one is not deferred.
    bool m_busyPanelMoved = false;
};
