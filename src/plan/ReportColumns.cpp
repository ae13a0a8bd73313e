#include "plan/ReportColumns.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "plan/WorkReport.h"

using namespace Qt::Literals::StringLiterals;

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
    if (it == m_groups.end())
        it = m_groups.insert(g, {column(WorkReport::cdServ(g)), column(WorkReport::dsServ(g)),
                                 column(WorkReport::qtPaxServ(g)), column(WorkReport::idCiclo(g))});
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
            m_headings.append({column(WorkReport::sgClaServ(classes.value(cdClasse).toString())),
                               classes.value(sgClasse)});
            classes.next();
        }
        m_headingsGeneration = generation;
    }
    return m_headings;
}
