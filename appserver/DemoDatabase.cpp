#include "appserver/DemoDatabase.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/DemoCatalog.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SetupLock.h"
#include "appserver/SqlValues.h"
#include "base/HostError.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// Deterministic draws: the standard distributions may differ between libraries, the
// engine's raw sequence does not.
class Draw
{
public:
    explicit Draw(unsigned seed) : m_engine(seed) {}
    int between(int lo, int hi) { return lo + int(m_engine() % unsigned(hi - lo + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::mt19937 m_engine;
};

// One prepared INSERT reused for every row of its table.
class Inserter
{
public:
    Inserter(QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_query(db), m_table(table)
    {
        prepareOrThrow(m_query, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                    table, columns.join(u", "_s),
                                    QStringList(columns.size(), u"?"_s).join(u", "_s)));
    }
    void row(const QVariantList& values)
    {
        for (const QVariant& v : values)
            m_query.addBindValue(v);
        execOrThrow(m_query, u"Falha ao gravar a tabela %1 de demonstração."_s.arg(m_table));
    }

private:
    QSqlQuery m_query;
    QString m_table;
};

QString code4(int n)
{
    return u"%1"_s.arg(n, 4, 10, QLatin1Char('0'));
}

QString weekdayMask(Draw& draw)
{
    QString mask(7, u'0');
    const int days = draw.between(1, 5);
    for (int i = 0; i < days; ++i)
        mask[draw.between(0, 6)] = u'1';
    return mask == u"1111111" ? u"1111110"_s : mask;
}

QString hhmm(int minutes)
{
    minutes = ((minutes % 1440) + 1440) % 1440;
    return u"%1%2"_s.arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Writes the demo rows inside the caller's transaction.
void writeDemo(QSqlDatabase& db, int legs, const QDate& today)
{
    Draw draw(33000);
    { // the inserters' statements are released before the caller commits
        Inserter filial(db, u"FILIAL"_s, {u"CDFILIAL"_s, u"NMFILIAL"_s});
        for (const DemoCatalog::Branch& b : DemoCatalog::branches())
            filial.row({b.code, b.name});
        Inserter filialBase(db, u"FILIALBASE"_s, {u"CDFILIAL"_s, u"SGBASE"_s});
        for (const DemoCatalog::Branch& b : DemoCatalog::branches())
            filialBase.row({b.code, b.base});

        Inserter companhia(db, u"COMPANHIA"_s, {u"CDCIA"_s, u"SGCIA"_s, u"NMCIA"_s, u"IDNACCIA"_s});
        Inserter ciaFilial(db, u"CIAFILIAL"_s, {u"CDFILIAL"_s, u"CDCIA"_s});
        const QList<DemoCatalog::Airline> airlines = DemoCatalog::airlines();
        QHash<QString, QStringList> served; // branch -> companies
        for (int i = 0; i < airlines.size(); ++i) {
            const DemoCatalog::Airline& a = airlines[i];
            companhia.row({a.code, a.abbreviation, a.name, a.national ? u"1"_s : u"2"_s});
            for (int b = 0; b < DemoCatalog::branches().size(); ++b) {
                // Branch 0001 serves every airline; the others a rotating half.
                if (b == 0 || (i + b) % 2 == 0) {
                    const QString branch = DemoCatalog::branches()[b].code;
                    ciaFilial.row({branch, a.code});
                    served[branch].append(a.code);
                }
            }
        }

        Inserter equip(db, u"EQUIPAMENTO"_s, {u"CDEQUIP"_s, u"SGEQUIP"_s, u"DSEQUIP"_s});
        for (const DemoCatalog::Aircraft& e : DemoCatalog::aircraft())
            equip.row({e.code, e.abbreviation, e.name});

        Inserter classe(db, u"CLASSE"_s,
                        {u"CDCLASSE"_s, u"IDCLASSE"_s, u"SGCLASSE"_s, u"DSCLASSE"_s});
        for (const DemoCatalog::ServiceClass& c : DemoCatalog::classes())
            classe.row({c.code, c.kind, c.abbreviation, c.name});

        Inserter ciclo(db, u"CICLO"_s, {u"CDCICLO"_s, u"IDCICLO"_s, u"DSCICLO"_s});
        for (const DemoCatalog::Cycle& c : DemoCatalog::cycles())
            ciclo.row({c.code, c.indicator, c.name});

        Inserter servico(db, u"SERVICO"_s, {u"CDSERVICO"_s, u"DSSERVICO"_s, u"IDTIPSERV"_s});
        const QList<DemoCatalog::Service> services = DemoCatalog::services();
        for (const DemoCatalog::Service& s : services)
            servico.row({s.code, s.description, s.type});

        Inserter voo(db, u"VOO"_s,
                     {u"CDCIA"_s, u"NRVOO"_s, u"IDTIPVOO"_s, u"HRDECOLVOO"_s, u"HRPOUSOVOO"_s,
                      u"CDEQUIP"_s});
        Inserter trecho(db, u"TRECHO"_s,
                        {u"CDFILIAL"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"SGBASE"_s,
                         u"PERIODICIDADE"_s, u"DTINIVALID"_s, u"DTFIMVALID"_s});
        Inserter trechoClasse(db, u"TRECHOCLASSE"_s,
                              {u"CDFILIAL"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"CDCLASSE"_s,
                               u"QTPAXPADRAO"_s});
        Inserter carga(db, u"CARGATRECHO"_s,
                       {u"CDFILIAL"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"CDCLASSE"_s,
                        u"CDSERVICO"_s, u"CDCICLO"_s, u"QTSERVFIX"_s, u"QTSERVPAX"_s});
        Inserter previsao(db, u"PREVISAOPAX"_s,
                          {u"CDFILIAL"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"DTPREV"_s,
                           u"CDCLASSE"_s, u"QTPAX"_s});

        const QDate validFrom = today.addDays(-365);
        const QDate validTo = today.addDays(365);
        int flight = 0;
        for (int leg = 0; leg < legs;) {
            // Six legs in ten belong to branch 0001, the rest rotate over the others.
            const int b = leg % 10 < 6 ? 0 : 1 + (leg % 10) % (DemoCatalog::branches().size() - 1);
            const DemoCatalog::Branch& branch = DemoCatalog::branches()[b];
            const QStringList& companies = served[branch.code];
            const QString cia = companies[draw.between(0, int(companies.size()) - 1)];
            const QString nrvoo = QString::number(1000 + flight++);
            const bool wide = draw.chance(30);
            const auto& fleet = DemoCatalog::aircraft();
            const QString equipment =
                fleet[wide ? draw.between(3, int(fleet.size()) - 1) : draw.between(0, 2)].code;
            const int takeOff = draw.between(0, 95) * 15;
            voo.row({cia, nrvoo, draw.chance(80) ? u"1"_s : u"2"_s, hhmm(takeOff),
                     hhmm(takeOff + draw.between(50, wide ? 720 : 240)), equipment});

            const int flightLegs = std::min(draw.chance(30) ? 2 : 1, legs - leg);
            for (int part = 1; part <= flightLegs; ++part, ++leg) {
                const QString cdtrecho = code4(part);
                const QString mask = draw.chance(40) ? u"1111111"_s : weekdayMask(draw);
                trecho.row({branch.code, cia, nrvoo, cdtrecho, branch.base, mask,
                            SqlValues::dateText(validFrom), SqlValues::dateText(validTo)});

                QList<QString> legClasses{u"0000"_s, u"0002"_s, u"0003"_s};
                if (wide)
                    legClasses.insert(1, u"0001"_s);
                QHash<QString, int> defaults;
                for (const QString& c : legClasses) {
                    const int pax = c == u"0000"   ? draw.between(6, 14)
                                    : c == u"0001" ? draw.between(4, 12)
                                    : c == u"0002"
                                        ? draw.between(12, 30)
                                        : draw.between(wide ? 180 : 100, wide ? 300 : 170);
                    defaults.insert(c, pax);
                    trechoClasse.row({branch.code, cia, nrvoo, cdtrecho, c, pax});
                }

                QSet<QString> used;
                const int loads = draw.between(20, 40);
                for (int n = 0; n < loads; ++n) {
                    const QString c = legClasses[draw.between(0, int(legClasses.size()) - 1)];
                    const DemoCatalog::Service& s =
                        services[draw.between(0, int(services.size()) - 1)];
                    if (used.contains(c + s.code)) {
                        --n; // draw again: the catalogue is large enough to fill any leg
                        continue;
                    }
                    used.insert(c + s.code);
                    double ratio = 0.0;
                    double fixed = 0.0;
                    if (s.type == u"1") {
                        static const double ratios[] = {1.0, 1.0, 0.5, 1.1, 0.25};
                        ratio = ratios[draw.between(0, 4)];
                        fixed = draw.between(0, 3);
                    } else if (s.type == u"2") {
                        ratio = draw.chance(50) ? 0.5 : 0.0;
                        fixed = draw.between(0, 8) * 0.5;
                    } else if (s.type == u"3") {
                        fixed = draw.between(1, 4);
                    } else {
                        ratio = draw.chance(30) ? 0.1 : 0.0;
                        fixed = draw.between(1, 6);
                    }
                    carga.row({branch.code, cia, nrvoo, cdtrecho, c, s.code,
                               DemoCatalog::cycles()[draw.between(0, 2)].code, fixed, ratio});
                }

                // Forecasts for the coming fortnight on one leg in three; the rest use defaults.
                if (leg % 3 == 0) {
                    for (int d = -2; d <= 12; ++d) {
                        for (const QString& c : legClasses) {
                            const int base = defaults.value(c);
                            const int pax = std::max(0, base + draw.between(-base / 5, base / 5));
                            previsao.row({branch.code, cia, nrvoo, cdtrecho,
                                          SqlValues::dateText(today.addDays(d)), c, pax});
                        }
                    }
                }
            }
        }
    }
}

// Runs `write` in one transaction of `db`: all of it or nothing.
template <typename Write> void inTransaction(QSqlDatabase& db, Write write)
{
    if (!db.transaction())
        throwDatabaseError(db.lastError(),
                           u"Não foi possível iniciar a gravação da demonstração."_s);
    try {
        write();
        if (!db.commit())
            throwDatabaseError(db.lastError(),
                               u"Não foi possível concluir a gravação da demonstração."_s);
    } catch (...) {
        db.rollback();
        throw;
    }
}

// A PostgreSQL database is written only while it holds no rows: it may be a real one.
void refuseUnlessEmpty(QSqlDatabase& db, const QString& shown)
{
    for (const QString& table : db.tables()) {
        if (table.compare(u"VERSAOESQUEMA"_s, Qt::CaseInsensitive) == 0)
            continue;
        QSqlQuery q(db);
        const QString quoted = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
        if (!q.exec(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(quoted)))
            throwDatabaseError(q.lastError(), u"Não foi possível ler a tabela %1."_s.arg(table));
        if (q.next())
            throw HostError(u"O banco %1 não está vazio (a tabela %2 tem linhas); a "
                            u"demonstração só é gravada em um banco vazio."_s.arg(shown, table));
    }
}

} // namespace

void generateDemoDatabase(const QString& name, int legs, const QDate& today)
{
    const DatabaseLocation location = DatabaseLocation::parse(name);
    if (location.isPostgres()) {
        try {
            QSqlDatabase db = ServerDatabase::connection(name);
            inTransaction(db, [&] {
                // A server starting meanwhile waits, then finds the schema made here.
                QSqlQuery lock(db);
                if (!lock.exec(u"SELECT pg_advisory_xact_lock(%1)"_s.arg(SetupLock::postgresKey)))
                    throwDatabaseError(lock.lastError(),
                                       u"Não foi possível obter a trava de preparação do banco."_s);
                refuseUnlessEmpty(db, location.displayName());
                SchemaMigrator::migrate(db, false);
                writeDemo(db, legs, today);
            });
            // Statistics for the planner now, not when autovacuum first comes by: the methods'
            // joins are planned on them from the first call.
            QSqlQuery analyze(db);
            if (!analyze.exec(u"ANALYZE"_s))
                throwDatabaseError(analyze.lastError(), u"Falha ao analisar o banco."_s);
        } catch (...) {
            ServerDatabase::closeConnection(name);
            throw;
        }
        ServerDatabase::closeConnection(name);
        return;
    }
    const QString& file = name;
    ServerDatabase::closeConnection(file);
    QFile::remove(file);
    QFile::remove(file + u"-wal"_s);
    QFile::remove(file + u"-shm"_s);
    try {
        QSqlDatabase db = ServerDatabase::connection(file);
        SchemaMigrator::migrate(db);
        inTransaction(db, [&] { writeDemo(db, legs, today); });
    } catch (...) {
        ServerDatabase::closeConnection(file);
        throw;
    }
    ServerDatabase::closeConnection(file);
}
