#include "plan/ReportColumns.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "dataset/ColumnGroups.h"

using namespace Qt::Literals::StringLiterals;

ReportColumns::GroupNames ReportColumns::namesOf(const QString& classCode)
{
    return {u"SGCLASERV"_s + classCode, u"CDSERV"_s + classCode, u"DSSERV"_s + classCode,
            u"QTPAXSERV"_s + classCode, u"IDCICLO"_s + classCode};
}

ReportColumns::DataNames ReportColumns::dataNames()
{
    return {u"CDFILIAL"_s,
            u"DTREF"_s,
            u"CDCIA"_s,
            u"SGCIA"_s,
            u"QT"_s,
            {u"SGCIA"_s, u"NMCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s, u"SGTRECHO"_s, u"HRDECOLVOO"_s,
             u"HRPOUSOVOO"_s, u"SGEQUIP"_s, u"QTTOTPAX"_s, u"DSPERIODO"_s, u"DTPREV"_s}};
}

QList<ReportColumns::ClassGroup> ReportColumns::classGroups(const ClientDataset& data)
{
    QList<ClassGroup> out;
    for (const ColumnGroup& g : ColumnGroups::find(data, namesOf(QString()).heading)) {
        const GroupNames n = namesOf(g.code);
        out.append({g.code, g.abbreviation, g.heading, data.fieldIndex(n.serviceCode),
                    data.fieldIndex(n.description), data.fieldIndex(n.quantity),
                    data.fieldIndex(n.cycle)});
    }
    return out;
}

ReportColumns::ReportColumns(const ClientDataset& table) : m_table(table) {}

void ReportColumns::reset()
{
    m_columns.clear();
    m_hasFixed = false;
    m_groups.clear();
    m_headings.clear();
    m_headingsGeneration = -1;
}

int ReportColumns::column(const QString& name)
{
    const auto it = m_columns.constFind(name);
    if (it != m_columns.constEnd())
        return it.value();
    const int at = m_table.fieldIndex(name);
    if (at < 0)
        throw HostError(u"Campo '%1' não encontrado."_s.arg(name));
    m_columns.insert(name, at);
    return at;
}

const ReportColumns::Fixed& ReportColumns::fixed()
{
    if (!m_hasFixed) {
        m_fixed = {column(u"INDPERIODO"_s), column(u"CDCIA"_s),      column(u"NRVOO"_s),
                   column(u"CDTRECHO"_s),   column(u"CDPERIODO"_s),  column(u"DSPERIODO"_s),
                   column(u"DTREF"_s),      column(u"DTPREV"_s),     column(u"SGCIA"_s),
                   column(u"NMCIA"_s),      column(u"HRPOUSOVOO"_s), column(u"HRDECOLVOO"_s),
                   column(u"SGEQUIP"_s),    column(u"QTTOTPAX"_s),   column(u"SGTRECHO"_s),
                   column(u"CDFILIAL"_s)};
        m_hasFixed = true;
    }
    return m_fixed;
}

const std::array<int, 4>& ReportColumns::group(const QString& g)
{
    auto it = m_groups.find(g);
    if (it == m_groups.end()) {
        const GroupNames n = namesOf(g);
        it = m_groups.insert(
            g, {column(n.serviceCode), column(n.description), column(n.quantity), column(n.cycle)});
    }
    return *it;
}

const QList<std::pair<int, QVariant>>& ReportColumns::headings(ClientDataset& classes,
                                                               int generation)
{
    if (generation != m_headingsGeneration) {
        m_headings.clear();
        m_headingsGeneration = -1;
        const int cdClasse = classes.fieldIndex(u"CDCLASSE"_s);
        const int sgClasse = classes.fieldIndex(u"SGCLASSE"_s);
        classes.first();
        while (!classes.eof()) {
            m_headings.append({column(namesOf(classes.value(cdClasse).toString()).heading),
                               classes.value(sgClasse)});
            classes.next();
        }
        m_headingsGeneration = generation;
    }
    return m_headings;
}
