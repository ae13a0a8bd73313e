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
}

void PlanoAbast::checkBoxClick(Chb box)
{
    switch (box) {
    case Chb::chbnacional:
        chbnacionalClick();
        break;
    case Chb::chbinternacional:
        chbinternacionalClick();
        break;
    case Chb::chbrefeicao:
        chbrefeicaoClick();
        break;
    case Chb::chbmiscelanea:
        chbmiscelaneaClick();
        break;
    case Chb::chbhanding:
        chbhandingClick();
        break;
    case Chb::chbManuseio:
        chbManuseioClick();
        break;
    case Chb::chbtodas:
        chbtodasClick();
        break;
    case Chb::chbdiaria:
        chbdiariaClick();
        break;
    default:
        break; // the profile and weekday boxes have no handler of their own
    }
}
