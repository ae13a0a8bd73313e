#include "appserver/PlanScratch.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "base/DataPacket.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using SqlValues::text;

namespace {

// A writing transaction: commits on success and rolls back on any failure, so no lock outlives
// a call. On SQLite it takes the write lock at its start (BEGIN IMMEDIATE), so that it queues on
// the busy timeout instead of failing later on a read lock that cannot be upgraded; PostgreSQL
// locks rows as it goes.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase& db) : m_db(db)
    {
        if (ServerDatabase::isPostgres(db)) {
            if (!m_db.transaction())
                throwDatabaseError(m_db.lastError(), u"Não foi possível iniciar a transação."_s);
            return;
        }
        QSqlQuery begin(db);
        if (!begin.exec(u"BEGIN IMMEDIATE"_s))
            throwDatabaseError(begin.lastError(), u"Não foi possível iniciar a transação."_s);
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

void bindKey(QSqlQuery& q, const WorkKey& key, const QString& dtTrabText)
{
    q.addBindValue(key.branch);
    q.addBindValue(dtTrabText);
    q.addBindValue(key.codTrab);
}

} // namespace

// What a lost DelReg leaves. A leg-day's cycle is SetaSTP, GetRelPlanoVoo, DelReg, and DelReg
// empties the key; so when SetaSTP finds any row under its key, of whatever leg or day, it is
// the remainder of a cycle whose DelReg never arrived (a server or client killed between the
// calls), and GetRelPlanoVoo would hand it out as part of this leg. SetaSTP therefore starts
// each cycle on an empty key: it removes every row of the key before it writes the leg's. In
// a normal cycle the key is already empty and nothing changes; a repeated preparation of one
// leg and day replaces its rows as before.
//
// The usual case, an empty key and a leg that flies that day, is one INSERT that commits on its
// own (one round trip on a networked engine). When it writes nothing, a lookup tells why: an
// unknown leg, a day the leg does not fly, or a key that holds rows. A key holding rows, or an
// INSERT that collides with rows written meanwhile under the same key (two clients that came to
// share it), is replaced in a transaction that first takes the key's lock: SQLite's write lock,
// taken at the transaction's start, or on PostgreSQL an advisory lock on the key. PostgreSQL's
// DELETE does not see rows whose INSERT was still under way, so a collision there is run again;
// each one means another writer of the key has finished.
QVariant PlanScratch::SetaSTP(const WorkKey& key, const QString& cia, const QString& voo,
                              const QString& trecho, const QDate& date)
{
    if (!date.isValid())
        return SqlValues::reply(1, u"Data do plano inválida."_s);
    const QString dtTrab = SqlValues::dateTimeText(key.dtTrab);
    const QString day = SqlValues::dateText(date);
    const int weekday = date.dayOfWeek() % 7; // Sunday first, as in the periodicity
    // One row per load of the leg when it flies that day and the key is empty, computed by the
    // engine in a single statement: the passengers of a class are the forecast of the date,
    // else the leg's default; the leg's passengers are those of every cabin class (the crew
    // left out); the rows are dated by the engine's clock, by which stale ones are told.
    Statement insertUse(m_db);
    QSqlQuery& insert = insertUse.prepare(
        // The leg's passengers are summed once, before the loads are joined (MATERIALIZED):
        // as a derived table PostgreSQL summed them again for every load of the leg.
        u"WITH X AS MATERIALIZED (SELECT SUM(COALESCE(P2.QTPAX, TC2.QTPAXPADRAO)) AS N "
        "FROM TRECHOCLASSE TC2 "
        "JOIN CLASSE K ON K.CDCLASSE = TC2.CDCLASSE "
        "LEFT JOIN PREVISAOPAX P2 ON P2.CDFILIAL = TC2.CDFILIAL AND P2.CDCIA = TC2.CDCIA "
        "AND P2.NRVOO = TC2.NRVOO AND P2.CDTRECHO = TC2.CDTRECHO AND P2.CDCLASSE = TC2.CDCLASSE "
        "AND P2.DTPREV = ? "
        "WHERE TC2.CDFILIAL = ? AND TC2.CDCIA = ? AND TC2.NRVOO = ? AND TC2.CDTRECHO = ? "
        "AND K.IDCLASSE <> '4') "
        "INSERT INTO RELPLANOVOO (CDFILIAL, DTTRAB, CDTRAB, CDCIA, NRVOO, CDTRECHO, DTHRPLAREL, "
        "CDCLASSE, CDSERVICO, CDCICLO, QTPAXCLASSE, QTSERVFIX, QTSERVPAX, QTSERV, QTTOTPAX, "
        "DTHRCRIACAO) "
        "SELECT ?, ?, ?, C.CDCIA, C.NRVOO, C.CDTRECHO, %1, C.CDCLASSE, C.CDSERVICO, C.CDCICLO, "
        "COALESCE(P.QTPAX, TC.QTPAXPADRAO, 0), C.QTSERVFIX, C.QTSERVPAX, "
        "COALESCE(P.QTPAX, TC.QTPAXPADRAO, 0) * C.QTSERVPAX + C.QTSERVFIX, COALESCE(X.N, 0), %2 "
        "FROM X, CARGATRECHO C "
        "JOIN TRECHO T ON T.CDFILIAL = C.CDFILIAL AND T.CDCIA = C.CDCIA AND T.NRVOO = C.NRVOO "
        "AND T.CDTRECHO = C.CDTRECHO "
        "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
        "LEFT JOIN PREVISAOPAX P ON P.CDFILIAL = C.CDFILIAL AND P.CDCIA = C.CDCIA "
        "AND P.NRVOO = C.NRVOO AND P.CDTRECHO = C.CDTRECHO AND P.CDCLASSE = C.CDCLASSE "
        "AND P.DTPREV = ? "
        "LEFT JOIN TRECHOCLASSE TC ON TC.CDFILIAL = C.CDFILIAL AND TC.CDCIA = C.CDCIA "
        "AND TC.NRVOO = C.NRVOO AND TC.CDTRECHO = C.CDTRECHO AND TC.CDCLASSE = C.CDCLASSE "
        "WHERE C.CDFILIAL = ? AND C.CDCIA = ? AND C.NRVOO = ? AND C.CDTRECHO = ? "
        "AND substr(T.PERIODICIDADE, ?, 1) = '1' AND T.DTINIVALID <= ? AND T.DTFIMVALID >= ? "
        "AND NOT EXISTS (SELECT 1 FROM RELPLANOVOO R WHERE R.CDFILIAL = ? AND R.DTTRAB = ? "
        "AND R.CDTRAB = ?)"_s.arg(SqlValues::dayAtTime(m_db, u"V.HRDECOLVOO"_s),
                                  SqlValues::utcClock(m_db)));
    const auto bindLeg = [&](QSqlQuery& q) {
        q.addBindValue(key.branch);
        q.addBindValue(cia);
        q.addBindValue(voo);
        q.addBindValue(trecho);
    };
    const auto bindInsert = [&] {
        insert.addBindValue(day); // the leg's passengers
        bindLeg(insert);
        bindKey(insert, key, dtTrab);
        insert.addBindValue(day); // the row's date, at the take-off time
        insert.addBindValue(day);
        bindLeg(insert);
        insert.addBindValue(weekday + 1);
        insert.addBindValue(day);
        insert.addBindValue(day);
        bindKey(insert, key, dtTrab);
    };
    const QString writeFailed = u"Não foi possível gravar as linhas de trabalho do trecho."_s;
    bindInsert();
    if (insert.exec()) {
        if (insert.numRowsAffected() > 0)
            return SqlValues::reply(0, QString());
        // Nothing written: an unknown leg, a day it does not fly, or a key holding rows.
        Statement legUse(m_db);
        QSqlQuery& leg = legUse.prepare(
            u"SELECT EXISTS (SELECT 1 FROM RELPLANOVOO R WHERE R.CDFILIAL = ? AND R.DTTRAB = ? "
            "AND R.CDTRAB = ?) FROM TRECHO T "
            "WHERE T.CDFILIAL = ? AND T.CDCIA = ? AND T.NRVOO = ? AND T.CDTRECHO = ?"_s);
        bindKey(leg, key, dtTrab);
        bindLeg(leg);
        execOrThrow(leg, u"Não foi possível ler o trecho."_s);
        if (!leg.next()) {
            fetchedOrThrow(leg, u"Não foi possível ler o trecho."_s);
            return SqlValues::reply(1, u"Trecho %1 %2/%3 não cadastrado na filial %4."_s.arg(
                                           cia, voo, trecho, key.branch));
        }
        const bool holdsRows = leg.value(0).toBool();
        leg.finish();
        if (!holdsRows)
            return SqlValues::reply(0, QString());
    } else if (!isConstraintViolation(insert.lastError())) {
        throwDatabaseError(insert.lastError(), writeFailed);
    }

    const bool postgres = ServerDatabase::isPostgres(m_db);
    Statement clearUse(m_db);
    QSqlQuery& clear = clearUse.prepare(
        u"DELETE FROM RELPLANOVOO WHERE CDFILIAL = ? AND DTTRAB = ? AND CDTRAB = ?"_s);
    for (int attempt = 1;; ++attempt) {
        Transaction tx(m_db);
        if (postgres) {
            Statement lockUse(m_db);
            QSqlQuery& lock = lockUse.prepare(u"SELECT pg_advisory_xact_lock(hashtext(?))"_s);
            lock.addBindValue(key.branch + u'|' + dtTrab + u'|' + key.codTrab);
            execOrThrow(lock, u"Não foi possível obter a trava da chave de trabalho."_s);
        }
        bindKey(clear, key, dtTrab);
        execOrThrow(clear, u"Não foi possível limpar as linhas de trabalho da chave."_s);
        bindInsert(); // the key is empty now: the same INSERT writes the leg's rows, if any
        if (!insert.exec()) {
            if (postgres && attempt < maxReplaceAttempts &&
                isConstraintViolation(insert.lastError()))
                continue; // rolled back; the rows that collided are committed by now
            throwDatabaseError(insert.lastError(), writeFailed);
        }
        tx.commit();
        return SqlValues::reply(0, QString());
    }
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

    // The rows with their service, class and cycle and what belongs to their leg (company,
    // flight, aircraft, base), in one statement: one round trip on a networked engine, and no
    // second statement running while a forward-only result is still being read (QPSQL drops
    // the rest of such a result). A leg removed since its rows were written takes its rows out
    // of the join. The order is by bytes on every engine: it is the plan's order.
    // The key's rows are read first, on their own (MATERIALIZED): otherwise PostgreSQL may
    // start the join from a reference table and look for the scratch rows once per service,
    // through every row the key ever held until a vacuum.
    const QString c = SqlValues::byteOrder(m_db);
    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(
        u"WITH R AS MATERIALIZED (SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAREL, CDSERVICO, "
        "CDCLASSE, CDCICLO, QTPAXCLASSE, QTSERVFIX, QTSERV, QTSERVPAX, QTTOTPAX FROM RELPLANOVOO "
        "WHERE CDFILIAL = ? AND DTTRAB = ? AND CDTRAB = ?) "
        "SELECT R.CDCIA, R.NRVOO, R.CDTRECHO, R.DTHRPLAREL, R.CDSERVICO, S.DSSERVICO, R.CDCLASSE, "
        "R.CDCICLO, R.QTPAXCLASSE, R.QTSERVFIX, R.QTSERV, R.QTSERVPAX, R.QTTOTPAX, CY.IDCICLO, "
        "K.IDCLASSE, CI.SGCIA, CI.NMCIA, V.HRDECOLVOO, V.HRPOUSOVOO, E.SGEQUIP, T.SGBASE, "
        "V.CDEQUIP "
        "FROM R "
        "JOIN SERVICO S ON S.CDSERVICO = R.CDSERVICO "
        "JOIN CLASSE K ON K.CDCLASSE = R.CDCLASSE "
        "JOIN CICLO CY ON CY.CDCICLO = R.CDCICLO "
        "JOIN TRECHO T ON T.CDFILIAL = R.CDFILIAL AND T.CDCIA = R.CDCIA AND T.NRVOO = R.NRVOO "
        "AND T.CDTRECHO = R.CDTRECHO "
        "JOIN COMPANHIA CI ON CI.CDCIA = T.CDCIA "
        "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
        "JOIN EQUIPAMENTO E ON E.CDEQUIP = V.CDEQUIP "
        "WHERE S.IDTIPSERV IN (%1) "
        "ORDER BY R.CDCLASSE%2, R.CDSERVICO%2, R.CDCIA%2, R.NRVOO%2, R.CDTRECHO%2, R.DTHRPLAREL"_s
            .arg(SqlValues::placeholders(types.size()), c));
    bindKey(q, key, SqlValues::dateTimeText(key.dtTrab));
    for (const QString& t : types)
        q.addBindValue(t);
    execOrThrow(q, u"Não foi possível ler as linhas de trabalho."_s);

    QString lastPlannedText; // the rows of one leg and day share their date-time
    QDateTime lastPlanned;
    while (q.next()) {
        const QVariant planned = q.value(3);
        if (planned.toString() != lastPlannedText) {
            lastPlannedText = planned.toString();
            lastPlanned = SqlValues::toDateTime(planned);
        }
        packet.rows.append({q.value(15).toString(),
                            q.value(16).toString(),
                            SqlValues::chars(q.value(17)),
                            SqlValues::chars(q.value(18)),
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
                            q.value(19).toString(),
                            q.value(20).toString(),
                            q.value(13).toString(),
                            SqlValues::chars(q.value(14)),
                            q.value(21).toString(),
                            q.value(0).toString(),
                            q.value(1).toString(),
                            q.value(2).toString()});
    }
    fetchedOrThrow(q, u"Não foi possível ler as linhas de trabalho."_s);
    return SqlValues::success(packet);
}

QVariant PlanScratch::DelReg(const WorkKey& key)
{
    Statement qUse(m_db);
    QSqlQuery& q =
        qUse.prepare(u"DELETE FROM RELPLANOVOO WHERE CDFILIAL = ? AND DTTRAB = ? AND CDTRAB = ?"_s);
    bindKey(q, key, SqlValues::dateTimeText(key.dtTrab));
    execOrThrow(q, u"Não foi possível apagar as linhas de trabalho."_s);
    return SqlValues::reply(0, QString());
}

int PlanScratch::PrxCodigo(const QString& key)
{
    // One statement that creates or advances the counter: the engine's unique key decides
    // between the two, so concurrent first callers on any number of servers neither collide
    // nor share a value (SQLite 3.35 or later, PostgreSQL 9.5 or later).
    Statement bumpUse(m_db);
    QSqlQuery& bump = bumpUse.prepare(
        u"INSERT INTO CONTADOR (CHCONTADOR, NRCONTADOR) VALUES (?, 1) ON CONFLICT (CHCONTADOR) "
        "DO UPDATE SET NRCONTADOR = CONTADOR.NRCONTADOR + 1 RETURNING NRCONTADOR"_s);
    bump.addBindValue(key);
    execOrThrow(bump, u"Não foi possível avançar o contador."_s);
    if (!bump.next())
        throwDatabaseError(bump.lastError(), u"Não foi possível ler o contador."_s);
    const int value = bump.value(0).toInt();
    // SQLite gives the RETURNING row before it commits, and commits when the statement runs to
    // its end: a commit that fails there (a full disk) must fail the call, or the same value
    // would be handed out again. Reset without that step, the failure went unseen.
    if (bump.next())
        throwDatabaseError(bump.lastError(), u"Não foi possível avançar o contador."_s);
    fetchedOrThrow(bump, u"Não foi possível avançar o contador."_s);
    bump.finish();
    return value;
}

int PlanScratch::removeStale()
{
    Statement qUse(m_db);
    QSqlQuery& q = qUse.prepare(u"DELETE FROM RELPLANOVOO WHERE DTHRCRIACAO < %1"_s.arg(
        SqlValues::utcClock(m_db, -staleAfterSeconds)));
    execOrThrow(q, u"Não foi possível remover as linhas de trabalho antigas."_s);
    return q.numRowsAffected();
}
