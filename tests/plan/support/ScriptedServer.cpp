#include "ScriptedServer.h"

#include "rpc/Transport.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class ScriptedTransport : public Transport
{
public:
    explicit ScriptedTransport(ScriptedServer* server) : m_server(server) {}
    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef) override
    {
        return m_server->invoke(serverName, method, params, byRef);
    }

private:
    ScriptedServer* m_server;
};

FieldDef str(const QString& name, int size)
{
    return {name, FieldType::String, size};
}
FieldDef flt(const QString& name)
{
    return {name, FieldType::Float, 0};
}

} // namespace

std::unique_ptr<Transport> ScriptedServer::transport()
{
    return std::make_unique<ScriptedTransport>(this);
}

ScriptedServer::ScriptedServer()
{
    registerEmbeddedTransport([this] { return transport(); });
}

ScriptedServer::~ScriptedServer()
{
    registerEmbeddedTransport(nullptr);
}

void ScriptedServer::on(const QString& method, Handler handler)
{
    m_handlers.insert(method, std::move(handler));
}

void ScriptedServer::reply(const QString& method, const QVariant& reply)
{
    on(method, [reply](Call&) { return reply; });
}

void ScriptedServer::replies(const QString& method, const QList<QVariant>& replies)
{
    auto next = std::make_shared<qsizetype>(0);
    on(method, [replies, next](Call&) {
        const QVariant r = replies.at(qMin(*next, replies.size() - 1));
        ++*next;
        return r;
    });
}

QList<ScriptedServer::Call> ScriptedServer::calls(const QString& method) const
{
    QList<Call> out;
    for (const Call& c : m_calls) {
        if (c.method == method)
            out.append(c);
    }
    return out;
}

QStringList ScriptedServer::methods() const
{
    QStringList out;
    for (const Call& c : m_calls)
        out.append(c.method);
    return out;
}

QVariant ScriptedServer::ok(const QVariant& payload)
{
    return QVariantList{0, QString(), payload};
}

QVariant ScriptedServer::okPacket(const DataPacket& packet)
{
    return ok(packetToVariant(packet));
}

QVariant ScriptedServer::refused(const QString& message, int status)
{
    return QVariantList{status, message};
}

QVariant ScriptedServer::invoke(const QString& serverName, const QString& method,
                                QVariantList& params, const QList<int>& byRef)
{
    m_calls.append({serverName, method, params, byRef});
    const auto handler = m_handlers.constFind(method);
    if (handler == m_handlers.constEnd())
        return ok();
    // The handler sees a copy; the record keeps the arguments as they were sent.
    Call call = m_calls.last();
    const QVariant result = (*handler)(call);
    for (int at : byRef)
        params[at - 1] = call.args.value(at - 1);
    return result;
}

namespace Packets {

DataPacket companies(const QList<Company>& rows)
{
    DataPacket p;
    p.fields = {str(u"IDCHECK"_s, 1), str(u"IDNACCIA"_s, 1), str(u"CDCIA"_s, 4),
                str(u"DSCIA"_s, 57)};
    for (const Company& r : rows)
        p.rows.append({r.idCheck, r.idNacCia, r.cdCia, r.dsCia});
    return p;
}

DataPacket legs(const QList<Leg>& rows)
{
    DataPacket p;
    p.fields = {str(u"CDCIA"_s, 4), str(u"SGCIA"_s, 5), str(u"NRVOO"_s, 5), str(u"CDTRECHO"_s, 4),
                str(u"PERIODICIDADE"_s, 7)};
    for (const Leg& r : rows)
        p.rows.append({r.cdCia, r.sgCia, r.nrVoo, r.cdTrecho, r.periodicidade});
    return p;
}

DataPacket classes(const QList<ClassRow>& rows)
{
    DataPacket p;
    p.fields = {str(u"IDCLASSE"_s, 1), str(u"CDCLASSE"_s, 4), str(u"SGCLASSE"_s, 32)};
    for (const ClassRow& r : rows)
        p.rows.append({r.idClasse, r.cdClasse, r.sgClasse});
    return p;
}

DataPacket planRows(const QList<PlanRow>& rows)
{
    DataPacket p;
    p.fields = {str(u"SGCIA"_s, 5),
                str(u"NMCIA"_s, 50),
                str(u"HRDECOLVOO"_s, 4),
                str(u"HRPOUSOVOO"_s, 4),
                {u"DTHRPLAREL"_s, FieldType::DateTime, 0},
                str(u"CDSERVICORELP"_s, 10),
                str(u"DSSERVICO"_s, 50),
                str(u"CDCLASSEREL"_s, 4),
                str(u"CDCICLOREL"_s, 4),
                flt(u"QTSESBYREL"_s),
                flt(u"QTSERVFIXREL"_s),
                flt(u"QTATUAPROREL"_s),
                flt(u"QTSERFATREL"_s),
                flt(u"QTTOTPAX"_s),
                str(u"SGEQUIP"_s, 10),
                str(u"SGBASE"_s, 5),
                str(u"IDCICLO"_s, 10),
                str(u"IDCLASSE"_s, 1),
                str(u"CDEQUIP"_s, 4),
                str(u"CDCIARELP"_s, 5),
                str(u"NRVOOREL"_s, 6),
                str(u"CDTRECHOREL"_s, 5)};
    for (const PlanRow& r : rows) {
        p.rows.append({r.sgCia,     r.nmCia,        r.hrDecolVoo,  r.hrPousoVoo, QVariant(),
                       r.cdServico, r.dsServico,    r.cdClasseRel, QString(),    0.0,
                       0.0,         r.qtAtuaProRel, 0.0,           r.qtTotPax,   r.sgEquip,
                       r.sgBase,    r.idCiclo,      r.idClasse,    QString(),    r.cdCiaRelp,
                       r.nrVooRel,  r.cdTrechoRel});
    }
    return p;
}

} // namespace Packets
