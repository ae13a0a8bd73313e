#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The work key under which a screen's scratch rows are kept: branch, work date, work code.
struct WorkKey
{
    QString branch;
    QDateTime dtTrab;
    QString codTrab;
};

// The methods of the data module that write: the scratch rows of one leg and day
// (SetaSTP, GetRelPlanoVoo, DelReg) and the per-key counters (PrxCodigo).
class PlanScratch
{
public:
    explicit PlanScratch(QSqlDatabase db) : m_db(std::move(db)) {}

    // Empties the key (what a lost DelReg left), then writes one scratch row per service and
    // class that the leg loads, for `date`:
    // quantity = passengers of the class (forecast of the date, else the leg's default)
    // x ratio + fixed quantity. No rows when the leg does not fly on that date.
    QVariant SetaSTP(const WorkKey& key, const QString& cia, const QString& voo,
                     const QString& trecho, const QDate& date);

    // The scratch rows of the key whose service type is one of `types`, ordered by class
    // and service, as the plan-row packet.
    QVariant GetRelPlanoVoo(const WorkKey& key, const QStringList& types);

    QVariant DelReg(const WorkKey& key);

    // The next value of the key's counter; concurrent callers never get the same one.
    int PrxCodigo(const QString& key);

    // Drops scratch rows created more than a day ago by the engine's clock (clients that
    // died mid-leg); gives how many.
    int removeStale();

    static constexpr int maxKeyLength = 80;
    static constexpr int staleAfterSeconds = 24 * 60 * 60;
    // Replacements of one key's rows tried on PostgreSQL before a collision is reported.
    static constexpr int maxReplaceAttempts = 5;

private:
    QSqlDatabase m_db;
};
