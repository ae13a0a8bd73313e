#include "plan/WorkReport.h"

#include "base/DayCount.h"
#include "base/HostError.h"
#include "host/Consiste.h"
#include "host/TMessages.h"
#include "plan/PlanView.h"
#include "rpc/TNetConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// PrxCodigo's reply must read as a text: a number or a string, not a packet or an array.
bool convertsToText(const QVariant& reply)
{
    if (!reply.isValid() || reply.isNull())
        return false;
    switch (reply.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QStringList:
    case QMetaType::QByteArrayList:
        return false;
    default:
        break;
    }
    if (variantIsPacket(reply))
        return false;
    return reply.canConvert<QString>();
}

} // namespace

WorkReport::WorkReport(PlanView& view, TNetConnection& netPlanoAbast)
    : cdsCountClasse(u"cdsCountClasse"_s), cdsTrabRelatorio(u"cdsTrabRelatorio"_s),
      columns(cdsTrabRelatorio), m_view(view), m_net(netPlanoAbast),
      m_today([] { return QDate::currentDate(); })
{
    cdsCountClasse.setFieldDefs({
        {u"IDCLASSE"_s, FieldType::String, 1},
        {u"CDCLASSE"_s, FieldType::String, 4},
        {u"SGCLASSE"_s, FieldType::String, 32},
    });
    cdsCountClasse.setGetTextHandler(
        u"SGCLASSE"_s,
        [this](ClientDataset& sender, const QString& field, QString& text, bool display) {
            classAbbreviationText(sender, field, text, display);
        });
}

void WorkReport::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
}

namespace {

QString workKeyTextFor(const QDate& day)
{
    // One date form for every client, whatever its locale: the key names the server's
    // counter, and clients that wrote the date differently would each get code 1 for the
    // same day and then read and delete each other's scratch rows.
    return u"RELPLANOVOORPSR_"_s + day.toString(u"dd/MM/yyyy"_s);
}

} // namespace

QString WorkReport::workKeyText() const
{
    return workKeyTextFor(dtTrab.date());
}

PlannedCall WorkReport::workKeyCall() const
{
    return {u"PrxCodigo"_s, {workKeyTextFor(m_today())}, {1}};
}

PlannedCall WorkReport::classListCall() const
{
    QVariantList params;
    for (const CallArg& arg : classListArguments())
        params.append(arg.value());
    return {u"GetCountClasse"_s, params, {}};
}

void WorkReport::fetchWorkKey()
{
    dtTrab = QDateTime(m_today(), QTime(0, 0));
    // Whatever the server writes back into the key text is not used.
    QString key = workKeyText();
    const QVariant reply = m_net.AppServer().call(u"PrxCodigo"_s, {byRef(key)});
    // This reply alone does not pass the result check: it is the code itself.
    if (!convertsToText(reply))
        throw HostError(u"O servidor de aplicação não devolveu um código de trabalho válido."_s);
    stCodTrab = reply.toString();
}

void WorkReport::keepWorkKey(const QVariant& dtTrabArg, const QVariant& stCodTrabArg)
{
    if (dtTrabArg.isValid() && !dtTrabArg.isNull())
        dtTrab = DayCount::toDateTime(DayCount::fromVariant(dtTrabArg));
    stCodTrab = stCodTrabArg.toString();
}

QList<CallArg> WorkReport::classListArguments() const
{
    return {m_view.msgPadrao().Msg(u"Trip"_s)};
}

void WorkReport::loadClasses()
{
    loadClasses(m_net.AppServer().call(u"GetCountClasse"_s, classListArguments()));
}

void WorkReport::loadClasses(const QVariant& reply)
{
    const QVariant packet = CheckResultServ(reply, true, 0);
    // The list is asked for again for every plan row and nearly always comes back the same:
    // loading an equal packet again would leave the dataset exactly as it stands, so only
    // the move to its first record is repeated.
    if (cdsCountClasse.isActive() && variantIsPacket(packet) &&
        packet.value<DataPacket>() == m_loadedClasses) {
        cdsCountClasse.first();
        return;
    }
    cdsCountClasse.setData(packet);
    m_loadedClasses = packet.value<DataPacket>();
    ++m_classesGeneration;
}

void WorkReport::layOut()
{
    loadClasses();

    // A layout that failed part-way (two class codes equal but for case) is dropped here,
    // so the next first activation starts again from a table without columns.
    cdsTrabRelatorio.close();
    cdsTrabRelatorio.clearFieldDefs();
    columns.reset();
    try {
        cdsCountClasse.first();
        while (!cdsCountClasse.eof()) {
            const ReportColumns::GroupNames n =
                ReportColumns::namesOf(cdsCountClasse.asString(u"CDCLASSE"_s));
            cdsTrabRelatorio.addFieldDef({n.heading, FieldType::String, 20});
            for (const QString& service : {n.serviceCode, n.description, n.quantity, n.cycle})
                cdsTrabRelatorio.addFieldDef({service, FieldType::String, 0});
            cdsCountClasse.next();
        }
        const QList<FieldDef> fixed = {
            {u"DTREF"_s, FieldType::Date},
            {u"NRSEQSERV"_s, FieldType::Integer},
            {u"INDPERIODO"_s, FieldType::String, 20},
            {u"CDPERIODO"_s, FieldType::String, 20},
            {u"DSPERIODO"_s, FieldType::String, 20},
            {u"CDCIA"_s, FieldType::String, 20},
            {u"SGCIA"_s, FieldType::String, 20},
            {u"DTPREV"_s, FieldType::Date},
            {u"NMCIA"_s, FieldType::String, 20},
            {u"NRVOO"_s, FieldType::String, 20},
            {u"HRPOUSOVOO"_s, FieldType::String, 20},
            {u"HRDECOLVOO"_s, FieldType::String, 20},
            {u"SGEQUIP"_s, FieldType::String, 20},
            {u"QTTOTPAX"_s, FieldType::Float},
            {u"SGTRECHO"_s, FieldType::String, 20},
            {u"CDTRECHO"_s, FieldType::String, 20},
            {u"CDFILIAL"_s, FieldType::String, 20},
        };
        for (const FieldDef& def : fixed)
            cdsTrabRelatorio.addFieldDef(def);
        cdsTrabRelatorio.createDataSet();
    } catch (...) {
        cdsTrabRelatorio.close();
        cdsTrabRelatorio.clearFieldDefs();
        throw;
    }
    // The row writer finds its row by these four columns, letter case ignored.
    cdsTrabRelatorio.addLookupIndex({u"INDPERIODO"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s});
}

void WorkReport::classAbbreviationText(ClientDataset& sender, const QString& field, QString& text,
                                       bool display)
{
    Q_UNUSED(display); // the same text serves for display and for editing
    text = m_view.msgPadrao().Msg(sender.asString(field));
}
