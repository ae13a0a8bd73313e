#include "plan/PlanoAbast.h"

#include "host/Zelkor.h"

using namespace Qt::Literals::StringLiterals;

PlanoAbast::PlanoAbast(PlanoAbastView& view)
    : companies(netPlanoAbast, view), criteria(view, companies.cdsCompanhia),
      report(view, netPlanoAbast), run(view, netPlanoAbast, companies, criteria, report),
      cdsCompanhia(companies.cdsCompanhia), cdsVooTrecho(run.cdsVooTrecho),
      cdsRelPlanoVoo(run.rows.cdsRelPlanoVoo), cdsCountClasse(report.cdsCountClasse),
      cdsTrabRelatorio(report.cdsTrabRelatorio)
{
    netPlanoAbast.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
    netPlanoAbast.ThrowException = false;
    QObject::connect(&netPlanoAbast, &TNetConnection::BeforeConnect, &netPlanoAbast,
                     [this](TNetConnection* sender) { netPlanoAbastBeforeConnect(sender); });
}

PlanoAbast::~PlanoAbast() = default;

void PlanoAbast::netPlanoAbastBeforeConnect(TNetConnection* sender)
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
    void (*handler)(PlanoAbast& plano);
};
constexpr BoxHandler boxHandlers[] = {
    {Chb::chbnacional, [](PlanoAbast& p) { p.companies.chbnacionalClick(); }},
    {Chb::chbinternacional, [](PlanoAbast& p) { p.companies.chbinternacionalClick(); }},
    {Chb::chbrefeicao, [](PlanoAbast& p) { p.criteria.chbrefeicaoClick(); }},
    {Chb::chbmiscelanea, [](PlanoAbast& p) { p.criteria.chbmiscelaneaClick(); }},
    {Chb::chbhanding, [](PlanoAbast& p) { p.criteria.chbhandingClick(); }},
    {Chb::chbManuseio, [](PlanoAbast& p) { p.criteria.chbManuseioClick(); }},
    {Chb::chbtodas, [](PlanoAbast& p) { p.criteria.chbtodasClick(); }},
    {Chb::chbdiaria, [](PlanoAbast& p) { p.criteria.chbdiariaClick(); }},
};

} // namespace

const QList<Chb>& PlanoAbast::boxesWithHandler()
{
    static const QList<Chb> boxes = [] {
        QList<Chb> out;
        for (const BoxHandler& entry : boxHandlers)
            out << entry.box;
        return out;
    }();
    return boxes;
}

void PlanoAbast::checkBoxClick(Chb box)
{
    for (const BoxHandler& entry : boxHandlers) {
        if (entry.box == box) {
            entry.handler(*this);
            return;
        }
    }
}
