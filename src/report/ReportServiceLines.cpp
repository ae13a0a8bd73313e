#include "report/ReportServiceLines.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "report/ReportRows.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// The lines of a gathered service column, CR LF between them.
QStringList linesOf(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    QString normal = text;
    normal.replace(u"\r\n"_s, u"\n"_s);
    normal.replace(u'\r', u'\n');
    return normal.split(u'\n');
}

} // namespace

ReportServiceLines::ReportServiceLines(const ReportDefinition& definition,
                                       const ClientDataset& data)
    : m_data(data)
{
    auto require = [&](const QString& field) {
        const int index = data.fieldIndex(field);
        if (index < 0)
            throw HostError(
                u"O relatório '%1' por serviço precisa do campo '%2', que não existe nos dados."_s
                    .arg(definition.title, field));
        return index;
    };
    const QStringList& legFields = definition.dataColumns.legs;
    if (legFields.size() != legValueCount)
        throw HostError(
            u"O relatório '%1' por serviço precisa das colunas do trecho (\"dataColumns\")."_s.arg(
                definition.title));
    for (const QString& f : legFields)
        m_legColumns << require(f);
    const ReportClassGroups& layout = definition.classGroups;
    for (const ReportClassGroup& g : ReportRows::findClassGroups(definition, data)) {
        ClassColumns c;
        c.abbreviation = g.heading;
        c.fallbackAbbreviation = g.abbreviation;
        c.code = require(layout.code + g.code);
        c.description = require(layout.description + g.code);
        c.quantity = require(layout.quantity + g.code);
        c.cycle = require(layout.cycle + g.code);
        m_classes << c;
    }
    m_order = ReportRows(definition, data).printOrder();
}

bool ReportServiceLines::applies(const ReportDefinition& definition, const ClientDataset& data)
{
    const QStringList& legFields = definition.dataColumns.legs;
    if (legFields.size() != legValueCount)
        return false;
    for (const QString& f : legFields)
        if (data.fieldIndex(f) < 0)
            return false;
    // The groups as the layout finds them, whatever columns the definition prints.
    ReportDefinition layout;
    layout.classGroups = definition.classGroups;
    const QList<ReportClassGroup> groups = ReportRows::findClassGroups(layout, data);
    if (groups.isEmpty())
        return false;
    for (const ReportClassGroup& g : groups)
        for (const QString& prefix : definition.classGroups.fields())
            if (data.fieldIndex(prefix + g.code) < 0)
                return false;
    return true;
}

QStringList ReportServiceLines::captions()
{
    return {u"Cia"_s,     u"Companhia"_s, u"Vôo"_s,        u"Trecho"_s,
            u"Base"_s,    u"Decolagem"_s, u"Pouso"_s,      u"Equipamento"_s,
            u"Pax"_s,     u"Período"_s,   u"Data"_s,       u"Classe"_s,
            u"Serviço"_s, u"Descrição"_s, u"Quantidade"_s, u"Ciclo"_s};
}

void ReportServiceLines::forEachOfLeg(
    qsizetype index, const std::function<void(const ReportServiceLine&)>& sink) const
{
    const int row = m_order.at(index);
    auto text = [&](int k) { return m_data.valueAt(row, m_legColumns[k]).toString(); };
    ReportServiceLine line;
    line.companyCode = text(0);
    line.companyName = text(1);
    line.flight = text(2);
    line.leg = text(3);
    line.base = text(4);
    line.takeOff = text(5);
    line.landing = text(6);
    line.equipment = text(7);
    line.passengers = m_data.valueAt(row, m_legColumns[8]);
    line.dayName = text(9);
    const QVariant date = m_data.valueAt(row, m_legColumns[10]);
    line.date =
        date.metaType().id() == QMetaType::QDateTime ? date.toDateTime().date() : date.toDate();
    for (const ClassColumns& c : m_classes) {
        const QStringList codes = linesOf(m_data.valueAt(row, c.code));
        const QStringList descriptions = linesOf(m_data.valueAt(row, c.description));
        const QStringList quantities = linesOf(m_data.valueAt(row, c.quantity));
        const QStringList cycles = linesOf(m_data.valueAt(row, c.cycle));
        // Line k of each column is the same service; a short column leaves its value blank.
        const qsizetype count =
            std::max({codes.size(), descriptions.size(), quantities.size(), cycles.size()});
        if (count == 0)
            continue;
        const QString abbreviation = c.abbreviation < 0
                                         ? QString()
                                         : m_data.valueAt(row, c.abbreviation).toString().trimmed();
        line.classAbbreviation = abbreviation.isEmpty() ? c.fallbackAbbreviation : abbreviation;
        for (qsizetype k = 0; k < count; ++k) {
            line.serviceCode = codes.value(k);
            line.description = descriptions.value(k);
            line.quantityText = quantities.value(k);
            line.quantity = readNumber(line.quantityText);
            line.cycle = cycles.value(k);
            sink(line);
        }
    }
}

std::optional<double> ReportServiceLines::readNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The plan writes quantities without group separators; "1.500" under a comma locale is
    // a point-written 1,5 and not fifteen hundred.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = locale.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        value = c.toDouble(t, &ok);
    }
    if (!ok)
        return std::nullopt;
    return value;
}

QTime ReportServiceLines::readTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.contains(u':'))
        return QTime::fromString(t, u"H:mm"_s);
    if (t.size() < 3 || t.size() > 4)
        return {};
    for (const QChar c : t)
        if (!c.isDigit())
            return {};
    const QString padded = t.rightJustified(4, u'0');
    return QTime(padded.left(2).toInt(), padded.mid(2).toInt());
}
