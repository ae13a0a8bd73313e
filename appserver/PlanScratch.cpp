#include "appserver/PlanScratch.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "host/DataPacket.h"

#include <QHash>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using SqlValues::text;

namespace {

// Commits on success and rolls back on any failure, so no lock outlives a call.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase& db) : m_db(db)
    {
        if (!m_db.transaction())
            throwDatabaseError(m_db.lastError(), u"Não foi possível iniciar a transação."_s);
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        if (!m_db.commit())
            throwDatabaseError(m_db.lastError(), u"Não foi possível concluir a transação."_s);
        m_done = true;
    }

private:
    QSqlDatabase& m_db;
    bool m_done = false;
};

// Date-times are bound as the ISO text that the driver would make of them anyway: made
// once per call instead of once per row (each conversion consults the time zone).
QString isoText(const QDateTime& dt)
{
    return dt.toString(Qt::ISODateWithMs);
}

void bindKey(QSqlQuery& q, const WorkKey& key, const QString& dtTrabText)
{
    q.addBindValue(key.branch);
    q.addBindValue(dtTrabText);
    q.addBindValue(key.codTrab);
}

} // namespace

QVariant PlanScratch::SetaSTP(const WorkKey& key, const QString& cia, const QString& voo,
                              const QString& trecho, const QDate& date)
{
    const QString dtTrab = isoText(key.dtTrab);
    // One lookup for everything the leg's rows need: its days and validity, its take-off,
    // its passengers (every cabin class, the crew left out) and whether the key already
    // holds rows of the leg, which only a repeated preparation leaves.
    Statement legUse(m_db);
    QSqlQuery& leg = legUse.prepare(
        u"SELECT T.PERIODICIDADE, T.DTINIVALID, T.DTFIMVALID, V.HRDECOLVOO, "
        "(SELECT SUM(COALESCE(P.QTPAX, TC.QTPAXPADRAO)) FROM TRECHOCLASSE TC "
        "JOIN CLASSE K ON K.CDCLASSE = TC.CDCLASSE "
        "LEFT JOIN PREVISAOPAX P ON P.CDFILIAL = TC.CDFILIAL AND P.CDCIA = TC.CDCIA "
        "AND P.NRVOO = TC.NRVOO AND P.CDTRECHO = TC.CDTRECHO AND P.CDCLASSE = TC.CDCLASSE "
        "AND P.DTPREV = ? "
        "WHERE TC.CDFILIAL = T.CDFILIAL AND TC.CDCIA = T.CDCIA AND TC.NRVOO = T.NRVOO "
        "AND TC.CDTRECHO = T.CDTRECHO AND K.IDCLASSE <> '4'), "
        "EXISTS (SELECT 1 FROM RELPLANOVOO R WHERE R.CDFILIAL = T.CDFILIAL AND R.DTTRAB = ? "
        "AND R.CDTRAB = ? AND R.CDCIA = T.CDCIA AND R.NRVOO = T.NRVOO AND R.CDTRECHO = T.CDTRECHO) "
        "FROM TRECHO T JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
        "WHERE T.CDFILIAL = ? AND T.CDCIA = ? AND T.NRVOO = ? AND T.CDTRECHO = ?"_s);
    leg.addBindValue(date);
    leg.addBindValue(dtTrab);
    leg.addBindValue(key.codTrab);
    leg.addBindValue(key.branch);
    leg.addBindValue(cia);
    leg.addBindValue(voo);
    leg.addBindValue(trecho);
    execOrThrow(leg, u"Não foi possível ler o trecho."_s);
    if (!leg.next())
        return SqlValues::reply(
            1, u"Trecho %1 %2/%3 não cadastrado na filial %4."_s.arg(cia, voo, trecho, key.branch));
    const QString flies = leg.value(0).toString();
    const QDate from = SqlValues::toDate(leg.value(1));
    const QDate to = SqlValues::toDate(leg.value(2));
    const QTime takeOff = QTime::fromString(leg.value(3).toString(), u"HHmm"_s);
    const double totalPax = leg.value(4).toDouble();
    const bool prepared = leg.value(5).toBool();
    leg.finish();
    if (!date.isValid())
        return SqlValues::reply(1, u"Data do plano inválida."_s);
    const int weekday = date.dayOfWeek() % 7; // Sunday first, as in the periodicity
    if (date < from || date > to || weekday >= flies.size() || flies[weekday] != u'1')
        return SqlValues::reply(0, QString());

    const QString planned = isoText(QDateTime(date, takeOff.isValid() ? takeOff : QTime(0, 0)));
    const QString now = isoText(QDateTime::currentDateTime());
    // One row per load of the leg, computed by the engine in a single statement; the
    // passengers of a class are the forecast of the date, else the leg's default.
    Statement insertUse(m_db);
    QSqlQuery& insert = insertUse.prepare(
        u"INSERT INTO RELPLANOVOO (CDFILIAL, DTTRAB, CDTRAB, CDCIA, NRVOO, CDTRECHO, DTHRPLAREL, "
        "CDCLASSE, CDSERVICO, CDCICLO, QTPAXCLASSE, QTSERVFIX, QTSERVPAX, QTSERV, QTTOTPAX, "
        "DTHRCRIACAO) "
        "SELECT ?, ?, ?, C.CDCIA, C.NRVOO, C.CDTRECHO, ?, C.CDCLASSE, C.CDSERVICO, C.CDCICLO, "
        "COALESCE(P.QTPAX, TC.QTPAXPADRAO, 0), C.QTSERVFIX, C.QTSERVPAX, "
        "COALESCE(P.QTPAX, TC.QTPAXPADRAO, 0) * C.QTSERVPAX + C.QTSERVFIX, ?, ? "
        "FROM CARGATRECHO C "
        "LEFT JOIN PREVISAOPAX P ON P.CDFILIAL = C.CDFILIAL AND P.CDCIA = C.CDCIA AND P.NRVOO = "
        "C.NRVOO "
        "AND P.CDTRECHO = C.CDTRECHO AND P.CDCLASSE = C.CDCLASSE AND P.DTPREV = ? "
        "LEFT JOIN TRECHOCLASSE TC ON TC.CDFILIAL = C.CDFILIAL AND TC.CDCIA = C.CDCIA "
        "AND TC.NRVOO = C.NRVOO AND TC.CDTRECHO = C.CDTRECHO AND TC.CDCLASSE = C.CDCLASSE "
        "WHERE C.CDFILIAL = ? AND C.CDCIA = ? AND C.NRVOO = ? AND C.CDTRECHO = ?"_s);
    const auto bindInsert = [&] {
        bindKey(insert, key, dtTrab);
        insert.addBindValue(planned);
        insert.addBindValue(totalPax);
        insert.addBindValue(now);
        insert.addBindValue(date);
        insert.addBindValue(key.branch);
        insert.addBindValue(cia);
        insert.addBindValue(voo);
        insert.addBindValue(trecho);
    };
    if (!prepared) {
        // The usual case: the key holds no rows of the leg, so the insert alone is the whole
        // change, and as one statement it commits on its own.
        bindInsert();
        if (insert.exec())
            return SqlValues::reply(0, QString());
        // Rows of the leg written meanwhile under the same key: replace them as below.
        if (!isConstraintViolation(insert.lastError()))
            throwDatabaseError(insert.lastError(),
                               u"Não foi possível gravar as linhas de trabalho do trecho."_s);
    }
    // A repeated preparation replaces the leg's rows of that day. The transaction starts
    // with a write, so concurrent writers queue on the busy timeout instead of failing on a
    // read lock that cannot be upgraded.
    Transaction tx(m_db);
    Statement clearUse(m_db);
    QSqlQuery& clear = clearUse.prepare(
        u"DELETE FROM RELPLANOVOO WHERE CDFILIAL = ? AND DTTRAB = ? AND CDTRAB = ? "
        "AND CDCIA = ? AND NRVOO = ? AND CDTRECHO = ? AND DTHRPLAREL = ?"_s);
    bindKey(clear, key, dtTrab);
    clear.addBindValue(cia);
    clear.addBindValue(voo);
    clear.addBindValue(trecho);
    clear.addBindValue(planned);
    execOrThrow(clear, u"Não foi possível limpar as linhas de trabalho do trecho."_s);
    bindInsert();
    execOrThrow(insert, u"Não foi possível gravar as linhas de trabalho do trecho."_s);
    tx.commit();
    return SqlValues::reply(0, QString());
}

QVariant PlanScratch::GetRelPlanoVoo(const WorkKey& key, const QStringList& types)
{
    DataPacket packet;
    packet.fields = {text("SGCIA", 5),
                     text("NMCIA", 50),
                     text("HRDECOLVOO", 4),
                     text("HRPOUSOVOO", 4),
                     FieldDef{u"DTHRPLAREL"_s, FieldType::DateTime},
                     text("CDSERVICORELP", 10),
                     text("DSSERVICO", 50),
                     text("CDCLASSEREL", 4),
                     text("CDCICLOREL", 4),
                     FieldDef{u"QTSESBYREL"_s, FieldType::Float},
                     FieldDef{u"QTSERVFIXREL"_s, FieldType::Float},
                     FieldDef{u"QTATUAPROREL"_s, FieldType::Float},
                     FieldDef{u"QTSERFATREL"_s, FieldType::Float},
                     FieldDef{u"QTTOTPAX"_s, FieldType::Float},
                     text("SGEQUIP", 10),
                     text("SGBASE", 5),
                     text("IDCICLO", 10),
                     text("IDCLASSE", 1),
                     text("CDEQUIP", 4),
                     text("CDCIARELP", 5),
                     text("NRVOOREL", 6),
                     text("CDTRECHOREL", 5)};
    if (types.isEmpty())
        return SqlValues::success(packet);

    // The rows with their service, class and cycle; what belongs to the leg (company,
    // flight, aircraft, base) is read once per leg below, not joined into every row.
    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(
        u"SELECT R.CDCIA, R.NRVOO, R.CDTRECHO, R.DTHRPLAREL, R.CDSERVICO, S.DSSERVICO, R.CDCLASSE, "
        "R.CDCICLO, R.QTPAXCLASSE, R.QTSERVFIX, R.QTSERV, R.QTSERVPAX, R.QTTOTPAX, CY.IDCICLO, "
        "K.IDCLASSE "
        "FROM RELPLANOVOO R "
        "JOIN SERVICO S ON S.CDSERVICO = R.CDSERVICO "
        "JOIN CLASSE K ON K.CDCLASSE = R.CDCLASSE "
        "JOIN CICLO CY ON CY.CDCICLO = R.CDCICLO "
        "WHERE R.CDFILIAL = ? AND R.DTTRAB = ? AND R.CDTRAB = ? AND S.IDTIPSERV IN (%1) "
        "ORDER BY R.CDCLASSE, R.CDSERVICO, R.CDCIA, R.NRVOO, R.CDTRECHO, R.DTHRPLAREL"_s.arg(
            SqlValues::placeholders(types.size())));
    bindKey(q, key, isoText(key.dtTrab));
    for (const QString& t : types)
        q.addBindValue(t);
    execOrThrow(q, u"Não foi possível ler as linhas de trabalho."_s);

    Statement legUse(m_db);
    QSqlQuery& leg = legUse.prepare(
        u"SELECT CI.SGCIA, CI.NMCIA, V.HRDECOLVOO, V.HRPOUSOVOO, E.SGEQUIP, T.SGBASE, V.CDEQUIP "
        "FROM TRECHO T "
        "JOIN COMPANHIA CI ON CI.CDCIA = T.CDCIA "
        "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
        "JOIN EQUIPAMENTO E ON E.CDEQUIP = V.CDEQUIP "
        "WHERE T.CDFILIAL = ? AND T.CDCIA = ? AND T.NRVOO = ? AND T.CDTRECHO = ?"_s);
    QHash<QString, QVariantList> legs;    // "cia|voo|trecho" -> its columns; empty when unknown
    QString lastCia, lastVoo, lastTrecho; // the rows of one leg usually come together
    const QVariantList* lastLeg = nullptr;

    QString lastPlannedText; // the rows of one leg and day share their date-time
    QDateTime lastPlanned;
    while (q.next()) {
        const QString cia = q.value(0).toString(), voo = q.value(1).toString(),
                      trecho = q.value(2).toString();
        if (!lastLeg || cia != lastCia || voo != lastVoo || trecho != lastTrecho) {
            const QString legKey = cia + u'|' + voo + u'|' + trecho;
            auto found = legs.find(legKey);
            if (found == legs.end()) {
                QVariantList columns;
                leg.addBindValue(key.branch);
                leg.addBindValue(cia);
                leg.addBindValue(voo);
                leg.addBindValue(trecho);
                execOrThrow(leg, u"Não foi possível ler o trecho das linhas de trabalho."_s);
                if (leg.next()) {
                    for (int i = 0; i < 7; ++i)
                        columns.append(leg.value(i).toString());
                }
                leg.finish();
                found = legs.insert(legKey, columns);
            }
            lastLeg = &*found;
            lastCia = cia;
            lastVoo = voo;
            lastTrecho = trecho;
        }
        const QVariantList& l = *lastLeg;
        if (l.isEmpty())
            continue; // a leg removed since its rows were written

        const QVariant planned = q.value(3);
        if (planned.toString() != lastPlannedText) {
            lastPlannedText = planned.toString();
            lastPlanned = SqlValues::toDateTime(planned);
        }
        packet.rows.append({l[0],
                            l[1],
                            l[2],
                            l[3],
                            lastPlanned,
                            q.value(4).toString(),
                            q.value(5).toString(),
                            q.value(6).toString(),
                            q.value(7).toString(),
                            q.value(8).toDouble(),
                            q.value(9).toDouble(),
                            q.value(10).toDouble(),
                            q.value(11).toDouble(),
                            q.value(12).toDouble(),
                            l[4],
                            l[5],
                            q.value(13).toString(),
                            q.value(14).toString(),
                            l[6],
                            cia,
                            voo,
                            trecho});
    }
    return SqlValues::success(packet);
}

QVariant PlanScratch::DelReg(const WorkKey& key)
{
    Statement qUse(m_db);
    QSqlQuery& q =
        qUse.prepare(u"DELETE FROM RELPLANOVOO WHERE CDFILIAL = ? AND DTTRAB = ? AND CDTRAB = ?"_s);
    bindKey(q, key, isoText(key.dtTrab));
    execOrThrow(q, u"Não foi possível apagar as linhas de trabalho."_s);
    return SqlValues::reply(0, QString());
}

int PlanScratch::PrxCodigo(const QString& key)
{
    Transaction tx(m_db);
    Statement bumpUse(m_db);
    QSqlQuery& bump =
        bumpUse.prepare(u"UPDATE CONTADOR SET NRCONTADOR = NRCONTADOR + 1 WHERE CHCONTADOR = ?"_s);
    bump.addBindValue(key);
    execOrThrow(bump, u"Não foi possível avançar o contador."_s);
    if (bump.numRowsAffected() == 0) {
        // The UPDATE already holds the write lock, so no other caller can insert the key now.
        Statement firstUse(m_db);
        QSqlQuery& first =
            firstUse.prepare(u"INSERT INTO CONTADOR (CHCONTADOR, NRCONTADOR) VALUES (?, 1)"_s);
        first.addBindValue(key);
        execOrThrow(first, u"Não foi possível criar o contador."_s);
    }
    Statement readUse(m_db);
    QSqlQuery& read = readUse.prepare(u"SELECT NRCONTADOR FROM CONTADOR WHERE CHCONTADOR = ?"_s);
    read.addBindValue(key);
    execOrThrow(read, u"Não foi possível ler o contador."_s);
    const int value = read.next() ? read.value(0).toInt() : 0;
    read.finish();
    tx.commit();
    return value;
}

int PlanScratch::removeStale()
{
    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(u"DELETE FROM RELPLANOVOO WHERE DTHRCRIACAO < ?"_s);
    q.addBindValue(isoText(QDateTime::currentDateTime().addDays(-1)));
    execOrThrow(q, u"Não foi possível remover as linhas de trabalho antigas."_s);
    return q.numRowsAffected();
}
