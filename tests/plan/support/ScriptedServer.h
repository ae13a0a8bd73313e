#pragma once

#include "base/DataPacket.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Transport;

// A stand-in for the application server in tests: registered as the embedded transport,
// it records every call (method, arguments in order, by-reference positions) and answers
// from a table of handlers, one per method. A method without a handler answers success
// with no payload.
class ScriptedServer
{
public:
    struct Call
    {
        QString serverName;
        QString method;
        QVariantList args; // as sent; a handler may change a by-reference one
        QList<int> byRef;  // 1-based positions
    };
    using Handler = std::function<QVariant(Call& call)>;

    ScriptedServer();  // registers itself as the embedded transport
    ~ScriptedServer(); // unregisters

    void on(const QString& method, Handler handler);
    // Answers the same reply to every call of the method.
    void reply(const QString& method, const QVariant& reply);
    // Answers the replies in turn, the last one again once they run out.
    void replies(const QString& method, const QList<QVariant>& replies);

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> calls(const QString& method) const;
    QStringList methods() const; // the methods called, in order
    void clearCalls() { m_calls.clear(); }

    // Reply shapes of the result check: [0, "", payload] and [status, message].
    static QVariant ok(const QVariant& payload = QVariant());
    static QVariant okPacket(const DataPacket& packet);
    static QVariant refused(const QString& message, int status = 1);

    QVariant invoke(const QString& serverName, const QString& method, QVariantList& params,
                    const QList<int>& byRef);
    // A transport that delivers every call to this server.
    std::unique_ptr<Transport> transport();

private:
    QList<Call> m_calls;
    QHash<QString, Handler> m_handlers;
};

// Packets shaped like the server's, for the plan's datasets.
namespace Packets {

struct Company
{
    QString idCheck, idNacCia, cdCia, dsCia;
};
DataPacket companies(const QList<Company>& rows);

struct Leg
{
    QString cdCia, sgCia, nrVoo, cdTrecho, periodicidade;
};
DataPacket legs(const QList<Leg>& rows);

struct ClassRow
{
    QString idClasse, cdClasse, sgClasse;
};
DataPacket classes(const QList<ClassRow>& rows);

// One service of a leg; the fields that the row writer reads, the rest left empty.
struct PlanRow
{
    QString cdCiaRelp, nrVooRel, cdTrechoRel;
    QString cdServico, dsServico;
    QString cdClasseRel = QStringLiteral("0001");
    QString idClasse = QStringLiteral("1");
    double qtAtuaProRel = 0;
    QString idCiclo;
    QString sgCia, nmCia, hrDecolVoo, hrPousoVoo, sgEquip, sgBase;
    double qtTotPax = 0;
};
DataPacket planRows(const QList<PlanRow>& rows);

} // namespace Packets
