#include "plan/ProductionSummary.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "plan/ReportColumns.h"

#include <QHash>
#include <QLocale>
#include <QStringView>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString CRLF = u"\r\n"_s;

// A line being added up, and the last plan row counted in it (a leg is counted once).
struct Tally
{
    ProductionSummary::Line line;
    int classOrder = 0; // the class's place in the dataset; INT_MAX for the total
    int lastRow = -1;
    int decimals = 0; // the most digits after the separator among the texts added
};

// Digits after the decimal separator of a quantity text read by readQuantity; a text with an
// exponent counts as the most a double carries.
int decimalPlaces(const QString& text, const QString& point)
{
    const QString t = text.trimmed();
    if (t.contains(u'e', Qt::CaseInsensitive))
        return 15;
    const qsizetype at = t.indexOf(point);
    return at < 0 ? 0 : int(t.size() - (at + point.size()));
}

// A sum of texts with at most `decimals` decimal digits has no more than that: rounding it
// there drops the binary noise of the additions (0,1 + 0,2 prints 0,3, not
// 0,30000000000000004), as long as the scaled sum is an exact integer in a double.
double decimalSum(double sum, int decimals)
{
    if (decimals > 15)
        return sum;
    const double scale = std::pow(10.0, decimals);
    const double scaled = sum * scale;
    return std::abs(scaled) < 9.0e15 ? std::round(scaled) / scale : sum;
}

QStringList splitLines(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : text.split(CRLF);
}

int requiredField(const ClientDataset& plan, const QString& name)
{
    const int at = plan.fieldIndex(name);
    if (at < 0)
        throw HostError(u"Os dados do plano não têm o campo '%1'."_s.arg(name));
    return at;
}

using ClassGroup = ReportColumns::ClassGroup;

// The plan's class groups, each with the service columns the summary reads.
QList<ClassGroup> classGroups(const ClientDataset& plan)
{
    QList<ClassGroup> groups = ReportColumns::classGroups(plan);
    for (const ClassGroup& g : groups) {
        const ReportColumns::GroupNames n = ReportColumns::namesOf(g.code);
        for (const QString& name : {n.serviceCode, n.description, n.quantity})
            requiredField(plan, name);
    }
    return groups;
}

} // namespace

bool ProductionSummary::readQuantity(const QString& text, double* value)
{
    // The text is the general form (LegRowWriter::quantityText) with the separator of the
    // locale it was written in, which is this process's: putting the '.' back gives the C form,
    // which toDouble reads strictly (no group separators, nothing after the number but blanks).
    QString c = text;
    const QString point = QLocale().decimalPoint();
    if (point != u"."_s)
        c.replace(point, u"."_s);
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

ProductionSummary::ProductionSummary(const ClientDataset& plan)
{
    const QList<ClassGroup> groups = classGroups(plan);
    const int day = requiredField(plan, u"INDPERIODO"_s);
    const int dayName = requiredField(plan, u"DSPERIODO"_s);
    const int date = requiredField(plan, u"DTPREV"_s);
    const int company = requiredField(plan, u"SGCIA"_s);
    const int flight = requiredField(plan, u"NRVOO"_s);
    const int leg = requiredField(plan, u"CDTRECHO"_s);
    if (plan.recordCount() > 0) {
        if (const int f = plan.fieldIndex(u"DTREF"_s); f >= 0)
            m_referenceDate = plan.valueAt(0, f);
        if (const int f = plan.fieldIndex(u"CDFILIAL"_s); f >= 0)
            m_branch = plan.valueAt(0, f);
    }

    QList<Tally> tallies;
    QHash<QString, qsizetype> byKey;
    const QString point = QLocale().decimalPoint();
    const auto add = [&](int row, const QString& key, int classOrder, const Line& line,
                         double quantity, int decimals) {
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            it = byKey.insert(key, tallies.size());
            tallies.append({line, classOrder, -1});
        }
        Tally& t = tallies[*it];
        t.line.quantity += quantity;
        t.decimals = std::max(t.decimals, decimals);
        if (t.lastRow != row) {
            ++t.line.legs;
            t.lastRow = row;
        }
    };

    for (int row = 0; row < plan.recordCount(); ++row) {
        const QString dayCode = plan.valueAt(row, day).toString();
        for (int g = 0; g < groups.size(); ++g) {
            const ClassGroup& group = groups[g];
            const QStringList codes = splitLines(plan.valueAt(row, group.serviceCode));
            if (codes.isEmpty())
                continue;
            const QStringList descriptions = splitLines(plan.valueAt(row, group.description));
            const QStringList quantities = splitLines(plan.valueAt(row, group.quantity));
            const auto legName = [&] {
                return u"%1%2/%3 (%4)"_s.arg(
                    plan.valueAt(row, company).toString(), plan.valueAt(row, flight).toString(),
                    plan.valueAt(row, leg).toString(), plan.valueAt(row, dayName).toString());
            };
            for (qsizetype k = 0; k < codes.size(); ++k) {
                double quantity = 0;
                const QString text = quantities.value(k);
                if (!readQuantity(text, &quantity))
                    throw HostError(
                        u"Quantidade \"%1\" do serviço %2 na classe %3 do trecho %4 não é um "
                        "número."_s.arg(text, codes[k], group.abbreviation, legName()));
                // A text in the C form (readQuantity takes it too) counts its digits as well.
                const int decimals =
                    std::max(decimalPlaces(text, point), decimalPlaces(text, u"."_s));
                Line line;
                line.day = dayCode;
                line.dayName = plan.valueAt(row, dayName).toString();
                line.date = plan.valueAt(row, date).toDate();
                line.service = codes[k];
                line.description = descriptions.value(k);
                const QString service =
                    dayCode + u'\x1f' + line.service + u'\x1f' + line.description + u'\x1f';
                Line total = line;
                total.classAbbreviation = u"Total"_s;
                add(row, service, INT_MAX, total, quantity, decimals);
                line.classCode = group.code;
                line.classAbbreviation = group.abbreviation;
                add(row, service + group.code, g, line, quantity, decimals);
            }
        }
    }

    std::sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) {
        if (const int c = a.line.day.compare(b.line.day); c != 0)
            return c < 0;
        if (const int c = a.line.service.compare(b.line.service); c != 0)
            return c < 0;
        if (const int c = a.line.description.compare(b.line.description); c != 0)
            return c < 0;
        return a.classOrder < b.classOrder;
    });
    m_lines.reserve(tallies.size());
    for (const Tally& t : std::as_const(tallies)) {
        m_lines << t.line;
        m_lines.last().quantity = decimalSum(t.line.quantity, t.decimals);
    }
}

DataPacket ProductionSummary::packet() const
{
    DataPacket p;
    p.fields = {{u"INDPERIODO"_s, FieldType::String, 20}, {u"DSPERIODO"_s, FieldType::String, 20},
                {u"DTPREV"_s, FieldType::Date},           {u"CDSERV"_s, FieldType::String, 0},
                {u"DSSERV"_s, FieldType::String, 0},      {u"CDCLASSE"_s, FieldType::String, 20},
                {u"SGCLASSE"_s, FieldType::String, 32},   {u"QTSERV"_s, FieldType::Float},
                {u"QTTRECHOS"_s, FieldType::Integer},     {u"DTREF"_s, FieldType::Date},
                {u"CDFILIAL"_s, FieldType::String, 20}};
    p.rows.reserve(m_lines.size());
    for (const Line& l : m_lines)
        p.rows.append({l.day, l.dayName, l.date, l.service, l.description,
                       l.classCode.isEmpty() ? QVariant() : QVariant(l.classCode),
                       l.classAbbreviation, l.quantity, l.legs, m_referenceDate, m_branch});
    return p;
}

std::unique_ptr<ClientDataset> ProductionSummary::dataset() const
{
    auto out = std::make_unique<ClientDataset>(u"cdsResumoProducao"_s);
    out->loadPacket(packet());
    return out;
}
