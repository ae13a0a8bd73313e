#pragma once

#include "companies/CompanyListView.h"

#include <QString>

class ClientDataset;
class PlanView;

// The request strings of a run, as sent to GetVooTrecho.
struct LegRequest
{
    QString stCias;    // "_" before each company code
    QString stPerfil;  // "%", "1" regular or "2" extras
    QString stPeriodo; // seven characters, Sunday first: "_______", "1111111" or a "2" per weekday
};

// The selections of the plan screen: their checks and encodings, how the periodicity
// boxes constrain one another and how each service box keeps its flag in its Tag (1, 2, 3
// and 5 while checked, 0 while unchecked; the screen starts them at 1, 2, 3, 5).
class SelectionCriteria
{
public:
    SelectionCriteria(PlanView& view, ClientDataset& cdsCompanhia);

    // Checks the selections in their order and encodes them; a failed check shows its
    // message through MensErro and ends the action. Leaves cdsCompanhia filtered on the
    // chosen companies (the run turns the filtering off in its clean-up).
    LegRequest ValidaCriterios();

    // After a change of a box's checked state (the handlers chbtodasClick, chbdiariaClick,
    // chbrefeicaoClick, chbmiscelaneaClick, chbhandingClick, chbManuseioClick, reached
    // through PlanLogic's box table): "Todas" and "Diária" govern the periodicity boxes, a
    // service box flips its flag.
    void allDaysChanged();
    void dailyChanged();
    void mealsChanged();
    void miscellaneousChanged();
    void handlingChanged();
    void manuseioChanged();

private:
    void flipFlag(Chb box, int k);

    PlanView& m_view;
    ClientDataset& m_cdsCompanhia;
};
