#pragma once

#include "companies/CompanyListView.h"
#include "dataset/ClientDataset.h"
#include "rpc/PlannedCalls.h"

#include <QString>
#include <Qt>

class TNetConnection;

// Direction of the next select-all of the company list, one copy for the loaded module:
// false, the next select-all picks every company; true, it unpicks them. Only the
// select-all flips it; screens come and go without resetting it.
extern bool boTodos;

// The screen's pick list of the companies that the application server offers for the
// branch (cdsCompanhia), with its loads, toggles, select-all and the sweeps of a company
// type switched off. Picks live only here: every load replaces them.
class CompanyList
{
public:
    CompanyList(TNetConnection& netPlanoAbast, CompanyListView& view);

    // IDCHECK "S"/"N", IDNACCIA "1"/"2", CDCIA, DSCIA; ordered by DSCIA; initial filter
    // "IDCHECK = 'S'" with filtering off.
    ClientDataset cdsCompanhia;

    // Load at screen creation: GetCompanhia with two empty pick values.
    void AtualizaCia();
    // Load of the branch exit: GetCompanhia with "N", "N"; every company comes back unpicked.
    void loadForBranch();
    // The GetCompanhia call of loadForBranch() once the branch field holds `branch`.
    static PlannedCall branchLoadCall(const QString& branch);
    // The branch changed: the list is closed and its filtering switched off.
    void closeList();

    // The grid's clicks and keys (the screen's dbgCompanhiaCellClick, dbgCompanhiaTitleClick
    // and dbgCompanhiaKeyDown forward here): a click on the check column toggles the row, on
    // its title picks or unpicks every row.
    void clickCell(const QString& field);
    void clickTitle(const QString& field);
    // The key goes on to the grid afterwards in every case (never consumed).
    void pressKey(int key, Qt::KeyboardModifiers modifiers);
    // A company type box changed (chbnacionalClick, chbinternacionalClick, reached through
    // PlanLogic's box table): switched off, its companies are unpicked.
    void nationalChanged();
    void internationalChanged();

    // A row of a type whose box is checked: only such rows can be toggled.
    bool currentRowActive() const;

private:
    void load(const QString& stNacional, const QString& stInternacional, bool byReference);
    void sweep(Chb box, const QString& filter);

    TNetConnection& m_net;
    CompanyListView& m_view;
};
