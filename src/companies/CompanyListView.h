#pragma once

#include <QString>

// The screen's check boxes whose states the plan logic reads and writes.
enum class Chb {
    // "Tipo de Companhia"
    chbnacional,
    chbinternacional,
    // "Perfil do Vôo"
    chbregular,
    chbextras,
    // "Tipo de Serviço"; each keeps its service flag in its Tag
    chbrefeicao,
    chbmiscelanea,
    chbhanding,
    chbManuseio,
    // "Periodicidade"
    chbtodas,
    chbdiaria,
    chbdom,
    chbseg,
    chbter,
    chbqua,
    chbqui,
    chbsex,
    chbsab,
};

// What the company list needs of the screen: the type boxes, the branch code field, the
// company grid and the mouse cursor. The screen implements it; tests use a plain fake.
//
// A box whose checked state changes through setChecked fires the handler of that box (the
// plan logic's table of them), exactly as a click would (so the service flags and the
// periodicity rules keep following their boxes); writing the state a box already has fires
// nothing.
class CompanyListView
{
public:
    virtual ~CompanyListView() = default;

    virtual bool checked(Chb box) const = 0;
    virtual void setChecked(Chb box, bool on) = 0;
    virtual bool enabled(Chb box) const = 0;
    virtual void setEnabled(Chb box, bool on) = 0;
    virtual int tag(Chb box) const = 0;
    virtual void setTag(Chb box, int value) = 0;

    // The current text of the branch code field medCdFilial.
    virtual QString medCdFilialText() const = 0;

    // dtsCompanhia without its dataset, so the grid neither redraws nor moves, and back.
    virtual void dtsCompanhiaDetach() = 0;
    virtual void dtsCompanhiaAttach() = 0;
    // dbgCompanhia.Refresh: paint every cell again.
    virtual void dbgCompanhiaRefresh() = 0;
    // The name of the field that the grid's selected column shows.
    virtual QString dbgCompanhiaSelectedField() const = 0;

    // The busy (hourglass) cursor on, or the normal cursor back.
    virtual void setBusyCursor(bool busy) = 0;
};
