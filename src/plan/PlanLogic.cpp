#include "plan/PlanLogic.h"

#include "host/Zelkor.h"

using namespace Qt::Literals::StringLiterals;

PlanLogic::PlanLogic(PlanView& view)
    : companies(netPlanoAbast, view), criteria(view, companies.cdsCompanhia),
      report(view, netPlanoAbast), run(view, netPlanoAbast, companies, criteria, report),
      cdsCompanhia(companies.cdsCompanhia), cdsVooTrecho(run.cdsVooTrecho),
      cdsRelPlanoVoo(run.rows.cdsRelPlanoVoo), cdsCountClasse(report.cdsCountClasse),
      cdsTrabRelatorio(report.cdsTrabRelatorio)
{
    netPlanoAbast.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
    netPlanoAbast.ThrowException = false;
    QObject::connect(&netPlanoAbast, &TNetConnection::BeforeConnect, &netPlanoAbast,
                     [this](TNetConnection* sender) { configureConnection(sender); });
}

PlanLogic::~PlanLogic() = default;

void PlanLogic::configureConnection(TNetConnection* sender)
{
    TNetConnection& net = sender ? *sender : netPlanoAbast;
    net.Port = Zelkor::WebPort();
    net.Host = Zelkor::WebURL();
    const Zelkor::WebConnection& web = Zelkor::environment().web;
    net.Tls = web.tls;
    net.CaFile = web.ca;
    net.Token = web.token;
}

namespace {

// The one table of the boxes' handlers, in the screen's order of the boxes.
struct BoxHandler
{
    Chb box;
    void (*handler)(PlanLogic& plano);
};
constexpr BoxHandler boxHandlers[] = {
    {Chb::chbnacional, [](PlanLogic& p) { p.companies.nationalChanged(); }},
    {Chb::chbinternacional, [](PlanLogic& p) { p.companies.internationalChanged(); }},
    {Chb::chbrefeicao, [](PlanLogic& p) { p.criteria.mealsChanged(); }},
    {Chb::chbmiscelanea, [](PlanLogic& p) { p.criteria.miscellaneousChanged(); }},
    {Chb::chbhanding, [](PlanLogic& p) { p.criteria.handlingChanged(); }},
    {Chb::chbManuseio, [](PlanLogic& p) { p.criteria.manuseioChanged(); }},
    {Chb::chbtodas, [](PlanLogic& p) { p.criteria.allDaysChanged(); }},
    {Chb::chbdiaria, [](PlanLogic& p) { p.criteria.dailyChanged(); }},
};

} // namespace

const QList<Chb>& PlanLogic::boxesWithHandler()
{
    static const QList<Chb> boxes = [] {
        QList<Chb> out;
        for (const BoxHandler& entry : boxHandlers)
            out << entry.box;
        return out;
    }();
    return boxes;
}

void PlanLogic::boxChanged(Chb box)
{
    for (const BoxHandler& entry : boxHandlers) {
        if (entry.box == box) {
            entry.handler(*this);
            return;
        }
    }
}
