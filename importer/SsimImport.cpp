#include "importer/SsimImport.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "import/SsimDays.h"
#include "importer/ImportCatalog.h"
#include "importer/StagingArea.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Codes of the database and of the files staged before the schedule (staged rows win).
struct SsimImport::Lookups
{
    QHash<QString, QStringList> companyBySign; // SGCIA -> CDCIA
    QHash<QString, QStringList> aircraftBySign;
    QHash<QString, QString> branchByStation;

    static void load(QSqlDatabase& db, const QString& table, const QString& key,
                     const QString& value, QHash<QString, QStringList>& into)
    {
        QMap<QString, QString> byKey; // key -> sign
        for (const QString& source : {table, StagingArea::rawName(table)}) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(u"SELECT %1, %2 FROM %3"_s.arg(key, value, source)))
                continue; // no staged rows of that table
            while (q.next())
                byKey.insert(SqlValues::chars(q.value(0)), SqlValues::chars(q.value(1)).toUpper());
        }
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            into[it.value()].append(it.key());
    }
};

SsimImport::SsimImport(QSqlDatabase& db, QString fileName, int fileNumber)
    : m_db(db), m_fileName(std::move(fileName)), m_fileNumber(fileNumber)
{
}

void SsimImport::carrier(const SsimCarrier& carrier)
{
    m_carriers.insert(carrier.airline, carrier);
}

void SsimImport::leg(const SsimLeg& leg)
{
    m_legs.append(leg);
}

namespace {

QString flightNumber(const QString& written)
{
    bool digits = false;
    const int n = written.trimmed().toInt(&digits);
    return digits ? QString::number(n) : written.trimmed();
}

QString hhmm(const QTime& t)
{
    return t.toString(u"HHmm"_s);
}

QString sameLeg(const SsimLeg& a, const SsimLeg& b)
{
    if (a.departureStation != b.departureStation || a.arrivalStation != b.arrivalStation)
        return u"estações"_s;
    if (a.departureTime != b.departureTime || a.arrivalTime != b.arrivalTime)
        return u"horários"_s;
    if (a.aircraftType != b.aircraftType)
        return u"aeronaves"_s;
    return {};
}

// The one code the sign `sign` stands for in `codes` (a master table's sign -> code) into
// `code`; false, with `why` from `missing` (the sign) or `several` (the sign and the codes),
// when no row or more than one has it: a flight's row names one company and one aircraft.
bool onlyCode(const QHash<QString, QStringList>& codes, const QString& sign, const QString& missing,
              const QString& several, QString& code, QString& why)
{
    const QStringList found = codes.value(sign.toUpper());
    if (found.size() == 1) {
        code = found.first();
        return true;
    }
    why = found.isEmpty() ? missing.arg(sign) : several.arg(sign, found.join(u", "_s));
    return false;
}

} // namespace

void SsimImport::stage(StagingArea& staging, QList<ImportProblem>& problems)
{
    staging.flush();
    Lookups look;
    Lookups::load(m_db, u"COMPANHIA"_s, u"CDCIA"_s, u"SGCIA"_s, look.companyBySign);
    Lookups::load(m_db, u"EQUIPAMENTO"_s, u"CDEQUIP"_s, u"SGEQUIP"_s, look.aircraftBySign);
    QHash<QString, QStringList> stations;
    Lookups::load(m_db, u"FILIALBASE"_s, u"SGBASE"_s, u"CDFILIAL"_s, stations);
    // FILIALBASE read the other way: station -> branch.
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        for (const QString& station : it.value())
            look.branchByStation.insert(station.toUpper(), it.key());

    // The records of each flight, in the order of their legs and periods.
    QMap<QPair<QString, QString>, QList<const SsimLeg*>> flights;
    for (const SsimLeg& leg : std::as_const(m_legs))
        flights[{leg.airline, flightNumber(leg.flightNumber)}].append(&leg);

    const ImportCatalog::Table& voo = *ImportCatalog::find(u"VOO"_s);
    const ImportCatalog::Table& trecho = *ImportCatalog::find(u"TRECHO"_s);
    for (auto it = flights.begin(); it != flights.end(); ++it) {
        QList<const SsimLeg*>& records = it.value();
        std::stable_sort(records.begin(), records.end(), [](const SsimLeg* a, const SsimLeg* b) {
            return a->legSequence != b->legSequence ? a->legSequence < b->legSequence
                                                    : a->periodFrom < b->periodFrom;
        });
        const SsimLeg& first = *records.first();
        const auto refuse = [&](const SsimLeg& at, const QString& reason) {
            problems.append({m_fileName, at.line, 0, reason});
        };
        const QString name = u"%1 %2"_s.arg(first.airline, it.key().second);

        // One leg per sequence: its periods joined when they follow one another.
        struct Leg
        {
            const SsimLeg* record;
            QDate from, to;
        };
        QList<Leg> legs;
        bool good = true;
        for (const SsimLeg* r : std::as_const(records)) {
            const QDate to = r->periodTo.isValid() ? r->periodTo
                             : m_carriers.value(r->airline).periodTo.isValid()
                                 ? m_carriers.value(r->airline).periodTo
                                 : QDate(9999, 12, 31);
            if (!legs.isEmpty() && legs.last().record->legSequence == r->legSequence) {
                Leg& last = legs.last();
                const QString differs = sameLeg(*last.record, *r);
                if (!differs.isEmpty()) {
                    refuse(*r, u"o voo %1 tem %2 diferentes nos registros %3 e %4 (um VOO tem um "
                               u"só horário e aeronave): nada dele importado"_s.arg(name, differs)
                                   .arg(last.record->recordNumber)
                                   .arg(r->recordNumber));
                    good = false;
                } else if (SsimDays::periodicity(last.record->daysOfOperation) !=
                               SsimDays::periodicity(r->daysOfOperation) ||
                           r->periodFrom > last.to.addDays(1)) {
                    refuse(*r, u"o trecho %1 do voo %2 tem períodos que não se unem nos registros "
                               u"%3 e %4 (um TRECHO tem uma só validade e periodicidade): nada "
                               u"dele importado"_s.arg(r->legSequence)
                                   .arg(name)
                                   .arg(last.record->recordNumber)
                                   .arg(r->recordNumber));
                    good = false;
                } else {
                    last.to = std::max(last.to, to);
                }
                continue;
            }
            if (!legs.isEmpty() && legs.first().record->aircraftType != r->aircraftType) {
                refuse(*r, u"o voo %1 tem aeronaves diferentes nos registros %2 e %3 (um VOO tem "
                           u"uma só aeronave): nada dele importado"_s.arg(name)
                               .arg(legs.first().record->recordNumber)
                               .arg(r->recordNumber));
                good = false;
            }
            legs.append({r, r->periodFrom, to});
        }
        if (!good)
            continue;

        QList<QPair<const Leg*, QString>> supplied; // with the branch
        for (const Leg& l : std::as_const(legs)) {
            const QString branch = look.branchByStation.value(l.record->departureStation.toUpper());
            if (branch.isEmpty())
                ++m_leftOut;
            else
                supplied.append({&l, branch});
        }
        if (supplied.isEmpty())
            continue; // a flight none of our branches supplies

        QString cdcia;
        QString cdequip;
        QString why;
        if (!onlyCode(look.companyBySign, first.airline,
                      u"companhia de sigla %1 não cadastrada (COMPANHIA.SGCIA)"_s,
                      u"a sigla %1 é de mais de uma companhia (%2)"_s, cdcia, why) ||
            !onlyCode(look.aircraftBySign, first.aircraftType,
                      u"tipo de aeronave %1 não cadastrado (EQUIPAMENTO.SGEQUIP)"_s,
                      u"o tipo de aeronave %1 é de mais de um equipamento (%2)"_s, cdequip, why)) {
            refuse(first, why);
            continue;
        }
        const QString nrvoo = it.key().second;
        staging.add(voo, m_fileNumber, first.line,
                    {cdcia, nrvoo, first.serviceType == u"G" ? u"2"_s : u"1"_s,
                     hhmm(first.departureTime), hhmm(legs.last().record->arrivalTime), cdequip});
        for (const auto& [l, branch] : std::as_const(supplied))
            staging.add(
                trecho, m_fileNumber, l->record->line,
                {branch, cdcia, nrvoo, u"%1"_s.arg(l->record->legSequence, 4, 10, QLatin1Char('0')),
                 l->record->departureStation, SsimDays::periodicity(l->record->daysOfOperation),
                 SqlValues::dateText(l->from), SqlValues::dateText(l->to)});
    }
    m_legs.clear();
}
