#include "plan/PlanRun.h"

#include "base/DayCount.h"
#include "base/HostError.h"
#include "companies/CompanyList.h"
#include "host/Consiste.h"
#include "host/TMessages.h"
#include "plan/PlanRunState.h"
#include "plan/PlanView.h"
#include "plan/SelectionCriteria.h"
#include "plan/WorkReport.h"
#include "rpc/TNetConnection.h"

#include <QScopeGuard>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString TODAS = u"_______"_s;
const QString DIARIA = u"1111111"_s;

struct DayEntry
{
    const char16_t* key; // caption key of the message table
    const char16_t* code;
};

// The weekdays in mask order, Sunday first; the daily row has code "1".
constexpr std::array<DayEntry, 7> weekdays = {{
    {u"Domingo", u"2"},
    {u"Segunda-Feira", u"3"},
    {u"Terça-Feira", u"4"},
    {u"Quarta-Feira", u"5"},
    {u"Quinta-Feira", u"6"},
    {u"Sexta-Feira", u"7"},
    {u"Sábado", u"8"},
}};

} // namespace

PlanRun::PlanRun(PlanView& view, TNetConnection& netPlanoAbast, CompanyList& companies,
                 SelectionCriteria& criteria, WorkReport& report)
    : cdsVooTrecho(u"cdsVooTrecho"_s), rows(view, netPlanoAbast, report, cdsVooTrecho),
      m_view(view), m_net(netPlanoAbast), m_companies(companies), m_criteria(criteria),
      m_report(report)
{
    cdsVooTrecho.setFieldDefs({
        {u"CDCIA"_s, FieldType::String, 4},
        {u"SGCIA"_s, FieldType::String, 5},
        {u"NRVOO"_s, FieldType::String, 5},
        {u"CDTRECHO"_s, FieldType::String, 4},
        {u"PERIODICIDADE"_s, FieldType::String, 7},
    });
}

int PlanRun::progress(int n, int count)
{
    // Exact integer rounding, halves to the even neighbour (8 legs: 12, 25, 38, 50, ...).
    if (count <= 0)
        return 0;
    const long long scaled = static_cast<long long>(n) * 100;
    long long q = scaled / count;
    const long long twiceRest = 2 * (scaled % count);
    if (twiceRest > count || (twiceRest == count && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

void PlanRun::cancel()
{
    boCancela = true;
}

bool PlanRun::repeatsPreviousRequest(const LegRequest& c) const
{
    // A leg's CDCIA is one company code while stCias always begins with "_", so the first
    // comparison never holds and every run generates the plan afresh. The remaining terms
    // are never reached. Before the first run the legs are closed and read as empty.
    const QString legCia = cdsVooTrecho.isActive() ? cdsVooTrecho.asString(u"CDCIA"_s) : QString();
    return c.stCias == legCia && c.stPerfil == cdsVooTrecho.asString(u"IDTIPVOO"_s) &&
           c.stPeriodo == cdsVooTrecho.asString(u"PERIODO"_s) &&
           m_view.tag(Chb::chbrefeicao) == rows.cdsRelPlanoVoo.asInteger(u"IDREF"_s) &&
           m_view.tag(Chb::chbhanding) == rows.cdsRelPlanoVoo.asInteger(u"IDHAN"_s) &&
           m_view.tag(Chb::chbmiscelanea) == rows.cdsRelPlanoVoo.asInteger(u"IDMIS"_s) &&
           m_view.tag(Chb::chbManuseio) == rows.cdsRelPlanoVoo.asInteger(u"IDMAN"_s) &&
           DayCount::fromDate(m_view.depDataRefDate()) == dtData &&
           m_view.medCdFilialText() == stFilial && !boCancela;
}

void PlanRun::generate()
{
    ClientDataset& cdsCompanhia = m_companies.cdsCompanhia;
    bool controlsDisabled = false;
    try {
        // The busy indicator, the locked controls, the frozen company grid, the busy panel
        m_view.ActiveShowAvi();
        m_view.lockBaseControls();
        cdsCompanhia.disableControls();
        controlsDisabled = true;
        m_view.showPreparing(m_view.msgPadrao().Msg(u"Ger_PA"_s));

        // A failed check of the selections ends the run before anything is recorded.
        const LegRequest request = m_criteria.ValidaCriterios();

        if (!repeatsPreviousRequest(request)) {
            try {
                writeLegs(request);
            } catch (...) {
                boCancela = true;
                throw;
            }
        }
    } catch (...) {
        cleanUp(controlsDisabled);
        throw;
    }
    cleanUp(controlsDisabled);
}

void PlanRun::writeLegs(const LegRequest& request)
{
    // Record the request: a cancel or failure of an earlier run no longer counts.
    boCancela = false;
    dtData = DayCount::fromDate(m_view.depDataRefDate());
    stFilial = m_view.medCdFilialText();

    // The legs; the request strings go by reference and drive the fan-out afterwards.
    QString stCias = request.stCias;
    QString stPerfil = request.stPerfil;
    QString stPeriodo = request.stPeriodo;
    const QVariant reply =
        m_net.AppServer().call(u"GetVooTrecho"_s, {byRef(stCias), byRef(stPerfil), byRef(stPeriodo),
                                                   m_view.medCdFilialText()});
    cdsVooTrecho.setData(CheckResultServ(reply, true, 0));
    cdsVooTrecho.first();

    // The previous plan goes: the work report dataset holds only this run's rows.
    m_report.cdsTrabRelatorio.emptyDataSet();

    // A remote server runs the leg-day cycles itself and streams their replies; the walk's
    // calls below are then answered from them, in the same order, with no wait per call.
    m_net.beginCycles(plannedCycles(stPeriodo));
    const auto streamEnds = qScopeGuard([this] { m_net.endCycles(); });

    // Walk the legs, each fanned out over its days
    const int count = cdsVooTrecho.recordCount();
    int n = 0;
    while (!cdsVooTrecho.eof()) {
        m_view.processEvents(); // the only point where a click on "Cancelar" gets in
        m_view.showCancel();
        if (boCancela)
            throw SilentStop();
        ++n;
        m_view.showLeg(n, count,
                       cdsVooTrecho.asString(u"SGCIA"_s) + cdsVooTrecho.asString(u"NRVOO"_s));
        fanOut(stPeriodo);
        cdsVooTrecho.next();
    }
}

namespace {

// Most arguments repeat from one leg-day to the next (the branch, the work key, the flags,
// the leg over its days): a leg-day keeps the previous one's copy of an equal value instead of
// its own, so that a plan of thousands of legs holds each text about once.
void shareRepeats(PlannedCall& call, const PlannedCall& previous)
{
    call.method = previous.method;
    for (qsizetype i = 0; i < call.params.size() && i < previous.params.size(); ++i)
        if (call.params.at(i) == previous.params.at(i))
            call.params[i] = previous.params.at(i);
}

} // namespace

QList<LegDayCalls> PlanRun::plannedCycles(const QString& stPeriodo)
{
    QList<LegDayCalls> cycles;
    cdsVooTrecho.first();
    while (!cdsVooTrecho.eof()) {
        forEachDay(stPeriodo, [&](const QString&, const QString& code) {
            LegDayCalls calls = rows.cycleCalls(code);
            if (!cycles.isEmpty()) {
                const LegDayCalls& previous = cycles.last();
                shareRepeats(calls.seta, previous.seta);
                shareRepeats(calls.rel, previous.rel);
                shareRepeats(calls.del, previous.del);
                if (calls.classes == previous.classes)
                    calls.classes = previous.classes;
            }
            cycles.append(std::move(calls));
        });
        cdsVooTrecho.next();
    }
    cdsVooTrecho.first();
    return cycles;
}

void PlanRun::forEachDay(
    const QString& m, const std::function<void(const QString& key, const QString& code)>& day) const
{
    const QString p = cdsVooTrecho.asString(u"PERIODICIDADE"_s);
    if (m == DIARIA) {
        // "Diária": one daily row whatever the leg's periodicity
        day(u"Diário"_s, u"1"_s);
        return;
    }
    if (m == TODAS && p == DIARIA)
        day(u"Diário"_s, u"1"_s);
    for (int i = 0; i < 7; ++i) {
        const bool selected = m == TODAS || (i < m.size() && m.at(i) == QLatin1Char('2'));
        // A periodicity shorter than seven characters does not fly on the missing days.
        const bool flies = i < p.size() && p.at(i) == QLatin1Char('1');
        if (selected && flies && p != DIARIA)
            day(QString::fromUtf16(weekdays[i].key), QString::fromUtf16(weekdays[i].code));
    }
}

void PlanRun::fanOut(const QString& m)
{
    // Each caption is looked up anew for its call.
    const TMessages& msg = m_view.msgPadrao();
    forEachDay(m,
               [&](const QString& key, const QString& code) { rows.GravaRel(msg.Msg(key), code); });
}

void PlanRun::cleanUp(bool controlsDisabled)
{
    m_view.DeactiveShowAvi();
    if (controlsDisabled)
        m_companies.cdsCompanhia.enableControls();
    m_companies.cdsCompanhia.setFiltered(false);
    m_view.showIdle();
}
