#include "plan/PlanChanges.h"

#include "dataset/ClientDataset.h"
#include "plan/LegRowWriter.h"
#include "plan/PlanDataFile.h"
#include "plan/PlanHistory.h"
#include "plan/ReportColumns.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Service
{
    QString classCode;
    QString classAbbreviation;
    QString code;
    QString description;
    QString quantity;
};

// One leg and day of a plan, with its services class by class in the plan's order.
struct Leg
{
    QString key;
    QVariantList fixed; // the values of fixedColumns()
    QList<Service> services;
};

// The leg's columns that the report shows, and that identify and order it.
const QStringList& fixedColumns()
{
    static const QStringList names = {u"INDPERIODO"_s, u"DSPERIODO"_s, u"DTPREV"_s,   u"SGCIA"_s,
                                      u"NRVOO"_s,      u"CDTRECHO"_s,  u"SGTRECHO"_s, u"CDCIA"_s,
                                      u"CDFILIAL"_s,   u"DTREF"_s};
    return names;
}
enum FixedAt { IndPeriodo, DsPeriodo, DtPrev, SgCia, NrVoo, CdTrecho, SgTrecho, CdCia };

QStringList lines(const QString& text)
{
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    return text.isEmpty() ? QStringList() : text.split(lineBreak);
}

QList<Leg> legsOf(const ClientDataset& data)
{
    const QList<ReportColumns::ClassGroup> groups = ReportColumns::classGroups(data);
    QList<int> fixed;
    for (const QString& name : fixedColumns())
        fixed << data.fieldIndex(name);
    const auto text = [&data](int row, int column) {
        return column < 0 ? QString() : data.valueAt(row, column).toString();
    };

    QList<Leg> legs;
    const int count = data.isActive() ? data.recordCount() : 0;
    legs.reserve(count);
    for (int row = 0; row < count; ++row) {
        Leg leg;
        for (int column : std::as_const(fixed))
            leg.fixed << (column < 0 ? QVariant() : data.valueAt(row, column));
        leg.key = QStringList{leg.fixed[IndPeriodo].toString(), leg.fixed[CdCia].toString(),
                              leg.fixed[NrVoo].toString(), leg.fixed[CdTrecho].toString()}
                      .join(u'\x1f')
                      .toCaseFolded();
        for (const ReportColumns::ClassGroup& g : groups) {
            const QStringList codes = lines(text(row, g.serviceCode));
            const QStringList descriptions = lines(text(row, g.description));
            const QStringList quantities = lines(text(row, g.quantity));
            const QString abbreviation = text(row, g.heading).trimmed();
            for (qsizetype k = 0; k < codes.size(); ++k)
                leg.services.append({g.code, abbreviation.isEmpty() ? g.code : abbreviation,
                                     codes[k], descriptions.value(k), quantities.value(k)});
        }
        legs << leg;
    }
    return legs;
}

// The printed order of the plan: day code, company, flight and leg, numbers as numbers.
int compareText(const QString& a, const QString& b)
{
    bool na = false;
    bool nb = false;
    const qlonglong ia = a.trimmed().toLongLong(&na);
    const qlonglong ib = b.trimmed().toLongLong(&nb);
    if (na && nb)
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive);
}

bool printedBefore(const Leg& a, const Leg& b)
{
    for (const int at : {IndPeriodo, SgCia, NrVoo, CdTrecho, CdCia})
        if (const int c = compareText(a.fixed[at].toString(), b.fixed[at].toString()); c != 0)
            return c < 0;
    return false;
}

// A quantity as a plan wrote it: the decimal separator of the system it ran on, never a
// thousands separator. Either separator is read, so a plan file written under another locale
// compares by value.
std::optional<double> quantityOf(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString differenceText(double difference)
{
    const QString text = LegRowWriter::quantityText(difference);
    return difference > 0 ? u"+"_s + text : text;
}

// Writes the report's rows.
class Writer
{
public:
    explicit Writer(ClientDataset& out) : m_out(out) {}

    void leg(const QString& kind, const Leg& leg)
    {
        begin(kind, leg);
        m_out.post();
    }
    void service(const QString& kind, const Leg& leg, const Service& s, const QString& before,
                 const QString& after)
    {
        begin(kind, leg);
        m_out.setValue(u"SGCLASSE"_s, s.classAbbreviation);
        m_out.setValue(u"CDSERV"_s, s.code);
        m_out.setValue(u"DSSERV"_s, s.description);
        m_out.setValue(u"QTANTERIOR"_s, before);
        m_out.setValue(u"QTATUAL"_s, after);
        const std::optional<double> a = quantityOf(before);
        const std::optional<double> b = quantityOf(after);
        if (!before.isEmpty() && !after.isEmpty() && a && b)
            m_out.setValue(u"QTDIFERENCA"_s, differenceText(*b - *a));
        m_out.post();
    }
    void sentence(const QString& text, const ClientDataset& plan)
    {
        m_out.append();
        m_out.setValue(u"DSALTERACAO"_s, text);
        // The branch and day of the page header, when the plan has rows to take them from.
        if (plan.isActive() && plan.recordCount() > 0) {
            for (const QString& name : {u"CDFILIAL"_s, u"DTREF"_s})
                if (const int at = plan.fieldIndex(name); at >= 0)
                    m_out.setValue(name, plan.valueAt(0, at));
        }
        m_out.post();
    }
    int written() const { return m_out.recordCount(); }

private:
    void begin(const QString& kind, const Leg& leg)
    {
        m_out.append();
        for (qsizetype i = 0; i < fixedColumns().size(); ++i)
            m_out.setValue(fixedColumns()[i], leg.fixed[i]);
        m_out.setValue(u"DSALTERACAO"_s, kind);
    }

    ClientDataset& m_out;
};

// A service's identity within its leg: class, code and which of that code's lines it is.
QList<QString> serviceKeys(const QList<Service>& services)
{
    QHash<QString, int> seen;
    QList<QString> keys;
    keys.reserve(services.size());
    for (const Service& s : services) {
        const QString base = (s.classCode + u'\x1f' + s.code.trimmed()).toCaseFolded();
        keys << base + u'\x1f' + QString::number(seen[base]++);
    }
    return keys;
}

void compareLeg(Writer& out, const Leg& now, const Leg& before)
{
    const QList<QString> nowKeys = serviceKeys(now.services);
    const QList<QString> beforeKeys = serviceKeys(before.services);
    QHash<QString, qsizetype> beforeAt;
    for (qsizetype i = 0; i < beforeKeys.size(); ++i)
        beforeAt.insert(beforeKeys[i], i);
    const QSet<QString> nowSet(nowKeys.cbegin(), nowKeys.cend());

    // Class by class in the current plan's order, classes only the earlier plan had last;
    // within a class the current services in order, then those that went.
    QStringList classes;
    for (const Service& s : now.services)
        if (!classes.contains(s.classCode))
            classes << s.classCode;
    for (const Service& s : before.services)
        if (!classes.contains(s.classCode))
            classes << s.classCode;
    for (const QString& cls : std::as_const(classes)) {
        for (qsizetype i = 0; i < now.services.size(); ++i) {
            const Service& s = now.services[i];
            if (s.classCode != cls)
                continue;
            const auto it = beforeAt.constFind(nowKeys[i]);
            if (it == beforeAt.cend()) {
                out.service(PlanChanges::serviceAdded(), now, s, QString(), s.quantity);
                continue;
            }
            const QString& old = before.services[*it].quantity;
            const std::optional<double> a = quantityOf(old);
            const std::optional<double> b = quantityOf(s.quantity);
            const bool changed = a && b ? *a != *b : old.trimmed() != s.quantity.trimmed();
            if (changed)
                out.service(PlanChanges::quantityChanged(), now, s, old, s.quantity);
        }
        for (qsizetype i = 0; i < before.services.size(); ++i)
            if (before.services[i].classCode == cls && !nowSet.contains(beforeKeys[i]))
                out.service(PlanChanges::serviceRemoved(), before, before.services[i],
                            before.services[i].quantity, QString());
    }
}

// The parts of the criteria as the planner knows them from the screen; a part of another
// name is shown as it is.
QString criteriaWords(const QStringList& parts)
{
    static const QHash<QString, QString> words{{u"companhias"_s, u"companhias"_s},
                                               {u"tipos"_s, u"tipo de companhia"_s},
                                               {u"perfil"_s, u"perfil do vôo"_s},
                                               {u"servicos"_s, u"serviços"_s},
                                               {u"periodicidade"_s, u"periodicidade"_s}};
    QStringList out;
    for (const QString& part : parts)
        out << words.value(part, part);
    return out.join(u", "_s);
}

QString whenText(const QDateTime& at)
{
    return at.toString(u"dd/MM/yyyy HH:mm"_s);
}

} // namespace

QList<FieldDef> PlanChanges::columns()
{
    return {
        {u"INDPERIODO"_s, FieldType::String, 20}, {u"DSPERIODO"_s, FieldType::String, 20},
        {u"DTPREV"_s, FieldType::Date},           {u"SGCIA"_s, FieldType::String, 20},
        {u"CDCIA"_s, FieldType::String, 20},      {u"NRVOO"_s, FieldType::String, 20},
        {u"CDTRECHO"_s, FieldType::String, 20},   {u"SGTRECHO"_s, FieldType::String, 20},
        {u"CDFILIAL"_s, FieldType::String, 20},   {u"DTREF"_s, FieldType::Date},
        {u"DSALTERACAO"_s, FieldType::String},    {u"SGCLASSE"_s, FieldType::String},
        {u"CDSERV"_s, FieldType::String},         {u"DSSERV"_s, FieldType::String},
        {u"QTANTERIOR"_s, FieldType::String},     {u"QTATUAL"_s, FieldType::String},
        {u"QTDIFERENCA"_s, FieldType::String},
    };
}

PlanBaseline PlanChanges::fromHistory(const PlanHistory& history, const QString& branch,
                                      const QDate& referenceDate, const QString& criteria,
                                      qint64 except)
{
    PlanBaseline baseline;
    if (std::optional<RecordedPlan> same =
            history.latest(branch, referenceDate, criteria, except)) {
        baseline.kind = PlanBaseline::Kind::Plan;
        baseline.origin = u"plano gravado em %1"_s.arg(whenText(same->recordedAt));
        baseline.rows = std::move(same->rows);
    } else if (std::optional<RecordedPlan> other =
                   history.latest(branch, referenceDate, std::nullopt, except)) {
        baseline.kind = PlanBaseline::Kind::OtherCriteria;
        baseline.origin = u"plano gravado em %1"_s.arg(whenText(other->recordedAt));
        baseline.differingCriteria = PlanHistory::differingParts(other->criteria, criteria);
    }
    return baseline;
}

PlanBaseline PlanChanges::fromFile(const QString& file, const QString& branch,
                                   const QDate& referenceDate, const QString& criteria)
{
    PlanBaseline baseline;
    std::optional<PlanFileHeader> header;
    baseline.rows = PlanDataFile::read(file, &header);
    baseline.origin = u"plano do arquivo %1"_s.arg(QFileInfo(file).fileName());
    // A file without the header says its branch and day in its rows (every row alike).
    if (!header && !baseline.rows.rows.isEmpty()) {
        const QVariantList& row = baseline.rows.rows.first();
        const int at[] = {baseline.rows.fieldIndex(u"CDFILIAL"_s),
                          baseline.rows.fieldIndex(u"DTREF"_s)};
        header = PlanFileHeader{at[0] < 0 ? QString() : row.value(at[0]).toString(),
                                at[1] < 0 ? QDate() : row.value(at[1]).toDate(), std::nullopt};
    }
    if (header && !header->branch.isEmpty() && header->branch.trimmed() != branch.trimmed())
        baseline.differingPlan << u"de outra filial (%1)"_s.arg(header->branch.trimmed());
    if (header && header->referenceDate.isValid() && header->referenceDate != referenceDate)
        baseline.differingPlan << u"de outra data de referência (%1)"_s.arg(
            header->referenceDate.toString(u"dd/MM/yyyy"_s));
    if (header && header->criteria)
        baseline.differingCriteria = PlanHistory::differingParts(*header->criteria, criteria);
    if (!baseline.differingPlan.isEmpty())
        baseline.kind = PlanBaseline::Kind::OtherPlan;
    else if (!baseline.differingCriteria.isEmpty())
        baseline.kind = PlanBaseline::Kind::OtherCriteria;
    else
        baseline.kind = PlanBaseline::Kind::Plan;
    if (baseline.kind != PlanBaseline::Kind::Plan)
        baseline.rows = DataPacket();
    else if (!header || !header->criteria)
        baseline.warning = u"O arquivo %1 não diz com que critérios o plano foi gerado (critérios "
                           "desconhecidos): comparado sem conferi-los com os deste plano."_s.arg(
                               QFileInfo(file).fileName());
    return baseline;
}

std::unique_ptr<ClientDataset> PlanChanges::compare(const ClientDataset& plan,
                                                    const PlanBaseline& baseline,
                                                    bool planCompaniesOnly)
{
    auto out = std::make_unique<ClientDataset>(u"cdsAlteracoesPlano"_s);
    out->setFieldDefs(columns());
    out->createDataSet();
    Writer writer(*out);
    switch (baseline.kind) {
    case PlanBaseline::Kind::None:
        writer.sentence(u"Não há plano anterior desta filial e data de referência com que "
                        "comparar."_s,
                        plan);
        return out;
    case PlanBaseline::Kind::OtherCriteria:
        writer.sentence(u"Não comparado: o %1 desta filial e data de referência foi gerado com "
                        "outros critérios (%2)."_s.arg(baseline.origin,
                                                       criteriaWords(baseline.differingCriteria)),
                        plan);
        return out;
    case PlanBaseline::Kind::OtherPlan:
        writer.sentence(u"Não comparado: o %1 é %2%3."_s.arg(
                            baseline.origin, baseline.differingPlan.join(u" e "_s),
                            baseline.differingCriteria.isEmpty()
                                ? QString()
                                : u" e foi gerado com outros critérios (%1)"_s.arg(
                                      criteriaWords(baseline.differingCriteria))),
                        plan);
        return out;
    case PlanBaseline::Kind::Plan:
        break;
    }

    ClientDataset earlier;
    earlier.loadPacket(baseline.rows);
    const bool narrowed = plan.filtered() && !plan.filter().isEmpty();
    if (narrowed) {
        earlier.setFilter(plan.filter());
        earlier.setFiltered(true);
    }
    const QList<Leg> now = legsOf(plan);
    QList<Leg> before = legsOf(earlier);
    // Through a filter the part already names its company, even a part without legs.
    if (planCompaniesOnly && !narrowed) {
        QSet<QString> companies;
        for (const Leg& leg : now)
            companies.insert(leg.fixed[CdCia].toString().trimmed().toCaseFolded());
        before.removeIf([&companies](const Leg& leg) {
            return !companies.contains(leg.fixed[CdCia].toString().trimmed().toCaseFolded());
        });
    }

    // Every leg of either plan, once, in the printed order; a leg of both compares services.
    QHash<QString, qsizetype> beforeAt;
    for (qsizetype i = 0; i < before.size(); ++i)
        beforeAt.insert(before[i].key, i);
    QSet<QString> nowKeys;
    struct Pair
    {
        const Leg* now;
        const Leg* before;
        const Leg& shown() const { return now ? *now : *before; }
    };
    QList<Pair> pairs;
    for (const Leg& leg : now) {
        nowKeys.insert(leg.key);
        const auto it = beforeAt.constFind(leg.key);
        pairs.append(Pair{&leg, it == beforeAt.cend() ? nullptr : &before[*it]});
    }
    for (const Leg& leg : before)
        if (!nowKeys.contains(leg.key))
            pairs.append(Pair{nullptr, &leg});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return printedBefore(a.shown(), b.shown());
    });

    for (const Pair& p : std::as_const(pairs)) {
        if (!p.before)
            writer.leg(legAdded(), *p.now);
        else if (!p.now)
            writer.leg(legRemoved(), *p.before);
        else
            compareLeg(writer, *p.now, *p.before);
    }
    if (writer.written() == 0)
        writer.sentence(u"Nenhuma alteração em relação ao %1."_s.arg(baseline.origin), plan);
    return out;
}
