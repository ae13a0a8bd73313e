#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The read-only methods of the data module: the companies of a branch, its flight legs and
// the service classes. Each returns the reply [status, message, packet].
class PlanCatalog
{
public:
    explicit PlanCatalog(QSqlDatabase db) : m_db(std::move(db)) {}

    // IDCHECK carries `national` for national companies and `international` for
    // international ones ("N" for an empty value); ordered by DSCIA.
    QVariant GetCompanhia(const QString& national, const QString& international,
                          const QString& branch);

    // `cias`: "_" before each company code; `perfil`: "%", "1" or "2"; `periodo`: seven
    // characters from Sunday, "_______" any, "1111111" daily legs, else a "2" on each day
    // of which the leg must fly at least one.
    QVariant GetVooTrecho(const QString& cias, const QString& perfil, const QString& periodo,
                          const QString& branch);

    // The distinct company codes of a company list ("_" before each code).
    static QStringList companyCodes(const QString& cias);

    // The classes by code; the crew class (kind "4") carries `trip` as its abbreviation.
    // Served from memory while the database is unchanged (ReferenceCache).
    QVariant GetCountClasse(const QString& trip);

    static constexpr int maxCompanies =
        500; // bound values per query stay well inside any engine's limit

private:
    QSqlDatabase m_db;
};
