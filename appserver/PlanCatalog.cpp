#include "appserver/PlanCatalog.h"

#include "appserver/ReferenceCache.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "base/DataPacket.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using SqlValues::text;

QVariant PlanCatalog::GetCompanhia(const QString& national, const QString& international,
                                   const QString& branch)
{
    DataPacket packet;
    packet.fields = {text("IDCHECK", 1), text("IDNACCIA", 1), text("CDCIA", 4), text("DSCIA", 57)};
    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(u"SELECT C.IDNACCIA, C.CDCIA, C.SGCIA, C.NMCIA FROM COMPANHIA C "
                                "JOIN CIAFILIAL F ON F.CDCIA = C.CDCIA WHERE F.CDFILIAL = ?"_s);
    q.addBindValue(branch);
    execOrThrow(q, u"Não foi possível ler as companhias da filial."_s);
    const QString nat = national.isEmpty() ? u"N"_s : national.left(1);
    const QString intl = international.isEmpty() ? u"N"_s : international.left(1);
    while (q.next()) {
        const QString kind = SqlValues::chars(q.value(0));
        const QString check = kind == u"1" ? nat : kind == u"2" ? intl : u"N"_s;
        const QString label = (q.value(2).toString() + u" - "_s + q.value(3).toString()).left(57);
        packet.rows.append({check, kind, q.value(1).toString(), label});
    }
    fetchedOrThrow(q, u"Não foi possível ler as companhias da filial."_s);
    std::stable_sort(packet.rows.begin(), packet.rows.end(),
                     [](const QVariantList& a, const QVariantList& b) {
                         return a[3].toString() < b[3].toString();
                     });
    return SqlValues::success(packet);
}

QStringList PlanCatalog::companyCodes(const QString& cias)
{
    QStringList codes;
    for (const QString& part : cias.split(u'_', Qt::SkipEmptyParts)) {
        const QString code = part.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QVariant PlanCatalog::GetVooTrecho(const QString& cias, const QString& perfil,
                                   const QString& periodo, const QString& branch)
{
    if (perfil != u"%" && perfil != u"1" && perfil != u"2")
        return SqlValues::reply(1, u"Perfil de voo inválido: use \"%\", \"1\" ou \"2\"."_s);
    if (periodo.size() != 7)
        return SqlValues::reply(
            1, u"Periodicidade inválida: são sete posições, de domingo a sábado."_s);
    const QStringList codes = companyCodes(cias);
    if (codes.size() > maxCompanies)
        return SqlValues::reply(1, u"Companhias demais na lista (máximo %1)."_s.arg(maxCompanies));

    DataPacket packet;
    packet.fields = {text("CDCIA", 4), text("SGCIA", 5), text("NRVOO", 5), text("CDTRECHO", 4),
                     text("PERIODICIDADE", 7)};
    if (codes.isEmpty())
        return SqlValues::success(packet);

    QString sql =
        u"SELECT T.CDCIA, C.SGCIA, T.NRVOO, T.CDTRECHO, T.PERIODICIDADE FROM TRECHO T "
        "JOIN COMPANHIA C ON C.CDCIA = T.CDCIA "
        "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
        "WHERE T.CDFILIAL = ? AND T.CDCIA IN (%1)"_s.arg(SqlValues::placeholders(codes.size()));
    const bool anyProfile = perfil == u"%";
    const bool anyDay = periodo == u"_______";
    const bool daily = periodo == u"1111111";
    if (!anyProfile)
        sql += u" AND V.IDTIPVOO = ?"_s;
    if (daily)
        sql += u" AND T.PERIODICIDADE = ?"_s;
    // The plan walks the legs in this order: by bytes on every engine.
    sql += u" ORDER BY C.SGCIA%1, T.NRVOO%1, T.CDTRECHO%1"_s.arg(SqlValues::byteOrder(m_db));

    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(sql);
    q.addBindValue(branch);
    for (const QString& code : std::as_const(codes))
        q.addBindValue(code);
    if (!anyProfile)
        q.addBindValue(perfil);
    if (daily)
        q.addBindValue(periodo);
    execOrThrow(q, u"Não foi possível ler os trechos da filial."_s);
    while (q.next()) {
        const QString flies = SqlValues::chars(q.value(4));
        if (!anyDay && !daily) {
            bool match = false;
            for (int i = 0; i < 7 && !match; ++i)
                match = periodo[i] == u'2' && i < flies.size() && flies[i] == u'1';
            if (!match)
                continue;
        }
        packet.rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), flies});
    }
    fetchedOrThrow(q, u"Não foi possível ler os trechos da filial."_s);
    return SqlValues::success(packet);
}

QVariant PlanCatalog::GetCountClasse(const QString& trip)
{
    // A plan asks for the classes once per plan row: from memory while the database is unchanged.
    return ReferenceCache::reply(m_db, u"GetCountClasse:"_s + trip, [this, &trip] {
        DataPacket packet;
        packet.fields = {text("IDCLASSE", 1), text("CDCLASSE", 4), text("SGCLASSE", 32)};
        Statement qUse(m_db);
        QSqlQuery& q = qUse.prepare(
            u"SELECT IDCLASSE, CDCLASSE, SGCLASSE FROM CLASSE ORDER BY CDCLASSE%1"_s.arg(
                SqlValues::byteOrder(m_db)));
        execOrThrow(q, u"Não foi possível ler as classes de serviço."_s);
        while (q.next()) {
            const QString kind = SqlValues::chars(q.value(0));
            packet.rows.append({kind, q.value(1).toString(),
                                kind == u"4" ? trip.left(32) : q.value(2).toString()});
        }
        fetchedOrThrow(q, u"Não foi possível ler as classes de serviço."_s);
        return SqlValues::success(packet);
    });
}
