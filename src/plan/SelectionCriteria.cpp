#include "plan/SelectionCriteria.h"

#include "dataset/ClientDataset.h"
#include "host/Consiste.h"
#include "host/TMessages.h"
#include "plan/PlanView.h"

#include <array>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// The weekday boxes in mask order, Sunday first.
constexpr std::array<Chb, 7> weekdayBoxes = {Chb::chbdom, Chb::chbseg, Chb::chbter, Chb::chbqua,
                                             Chb::chbqui, Chb::chbsex, Chb::chbsab};

} // namespace

SelectionCriteria::SelectionCriteria(PlanView& view, ClientDataset& cdsCompanhia)
    : m_view(view), m_cdsCompanhia(cdsCompanhia)
{
}

LegRequest SelectionCriteria::ValidaCriterios()
{
    const TMessages& msg = m_view.msgPadrao();
    LegRequest c;

    // Company type: the filter that narrows the list to the picked companies of the types
    const bool nacional = m_view.checked(Chb::chbnacional);
    const bool internacional = m_view.checked(Chb::chbinternacional);
    if (nacional && internacional)
        m_cdsCompanhia.setFilter(u"IDCHECK = 'S'"_s);
    else if (nacional)
        m_cdsCompanhia.setFilter(u"IDCHECK = 'S' and IDNACCIA = '1'"_s);
    else if (internacional)
        m_cdsCompanhia.setFilter(u"IDCHECK = 'S' and IDNACCIA = '2'"_s);
    else
        MensErro(msg.Msg(u"TipCia_Vaz"_s), true);

    // At least one picked company of those types
    m_cdsCompanhia.setFiltered(true);
    if (m_cdsCompanhia.isEmpty())
        MensErro(msg.Msg(u"Cia_Vaz"_s), true);

    // Flight profile
    const bool regular = m_view.checked(Chb::chbregular);
    const bool extras = m_view.checked(Chb::chbextras);
    if (regular && extras)
        c.stPerfil = u"%"_s;
    else if (regular)
        c.stPerfil = u"1"_s;
    else if (extras)
        c.stPerfil = u"2"_s;
    else
        MensErro(msg.Msg(u"PerfVoo_Vaz"_s), true);

    // Service types: the checked states decide, not the flags.
    if (!m_view.checked(Chb::chbrefeicao) && !m_view.checked(Chb::chbhanding) &&
        !m_view.checked(Chb::chbmiscelanea) && !m_view.checked(Chb::chbManuseio))
        MensErro(msg.Msg(u"TipServ_Vaz"_s), true);

    // Periodicity: every day, daily only, or a mark per chosen weekday
    const bool todas = m_view.checked(Chb::chbtodas);
    if (todas) {
        c.stPeriodo = u"_______"_s;
    } else if (m_view.checked(Chb::chbdiaria)) {
        c.stPeriodo = u"1111111"_s;
    } else {
        for (const Chb box : weekdayBoxes)
            c.stPeriodo += m_view.checked(box) ? QLatin1Char('2') : QLatin1Char('_');
    }
    if (!todas && c.stPeriodo == u"_______"_s)
        MensErro(msg.Msg(u"Period_Vaz"_s), true);

    // The picked companies' codes, in the order of the list
    m_cdsCompanhia.first();
    while (!m_cdsCompanhia.eof()) {
        c.stCias += QLatin1Char('_') + m_cdsCompanhia.asString(u"CDCIA"_s);
        m_cdsCompanhia.next();
    }
    return c;
}

void SelectionCriteria::allDaysChanged()
{
    // Checking "Todas" locks and clears the other periodicity boxes; unchecking frees them.
    const bool on = m_view.checked(Chb::chbtodas);
    m_view.setEnabled(Chb::chbdiaria, !on);
    for (const Chb box : weekdayBoxes)
        m_view.setEnabled(box, !on);
    if (on) {
        m_view.setChecked(Chb::chbdiaria, false);
        for (const Chb box : weekdayBoxes)
            m_view.setChecked(box, false);
    }
}

void SelectionCriteria::dailyChanged()
{
    const bool on = m_view.checked(Chb::chbdiaria);
    m_view.setEnabled(Chb::chbtodas, !on);
    for (const Chb box : weekdayBoxes)
        m_view.setEnabled(box, !on);
    if (on) {
        m_view.setChecked(Chb::chbtodas, false);
        for (const Chb box : weekdayBoxes)
            m_view.setChecked(box, false);
    }
}

void SelectionCriteria::flipFlag(Chb box, int k)
{
    // Runs on every change of the box, so the flag swings between k (checked) and 0.
    m_view.setTag(box, std::abs(m_view.tag(box) - k));
}

void SelectionCriteria::mealsChanged()
{
    flipFlag(Chb::chbrefeicao, 1);
}

void SelectionCriteria::miscellaneousChanged()
{
    flipFlag(Chb::chbmiscelanea, 2);
}

void SelectionCriteria::handlingChanged()
{
    flipFlag(Chb::chbhanding, 3);
}

void SelectionCriteria::manuseioChanged()
{
    flipFlag(Chb::chbManuseio, 5);
}
