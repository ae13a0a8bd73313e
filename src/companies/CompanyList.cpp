#include "companies/CompanyList.h"

#include "host/Consiste.h"
#include "rpc/TNetConnection.h"

using namespace Qt::Literals::StringLiterals;

bool boTodos = false;

namespace {

const QString IDCHECK = u"IDCHECK"_s;
const QString IDNACCIA = u"IDNACCIA"_s;

bool isField(const QString& field, const QString& name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

CompanyList::CompanyList(TNetConnection& netPlanoAbast, CompanyListView& view)
    : cdsCompanhia(u"cdsCompanhia"_s), m_net(netPlanoAbast), m_view(view)
{
    cdsCompanhia.setFieldDefs({
        {IDCHECK, FieldType::String, 1},
        {IDNACCIA, FieldType::String, 1},
        {u"CDCIA"_s, FieldType::String, 4},
        {u"DSCIA"_s, FieldType::String, 57},
    });
    cdsCompanhia.setIndexFieldNames({u"DSCIA"_s});
    cdsCompanhia.setFilter(u"IDCHECK = 'S'"_s);
    cdsCompanhia.setFiltered(false);
}

void CompanyList::load(const QString& stNacional, const QString& stInternacional, bool byReference)
{
    // The branch code is read right before the call: the user may have just edited it.
    const QString branch = m_view.medCdFilialText();
    QVariant reply;
    if (byReference) {
        // The select-all passes its pick values by reference; nothing is read back.
        QString nacional = stNacional;
        QString internacional = stInternacional;
        reply = m_net.AppServer().call(u"GetCompanhia"_s,
                                       {byRef(nacional), byRef(internacional), branch});
    } else {
        reply = m_net.AppServer().call(u"GetCompanhia"_s, {stNacional, stInternacional, branch});
    }
    cdsCompanhia.setData(CheckResultServ(reply, true, 0));
    cdsCompanhia.first();
}

void CompanyList::AtualizaCia()
{
    load(QString(), QString(), false);
}

void CompanyList::loadForBranch()
{
    load(u"N"_s, u"N"_s, false);
}

PlannedCall CompanyList::branchLoadCall(const QString& branch)
{
    return {u"GetCompanhia"_s, {u"N"_s, u"N"_s, branch}, {}};
}

void CompanyList::closeList()
{
    cdsCompanhia.close();
    cdsCompanhia.setFiltered(false);
}

bool CompanyList::currentRowActive() const
{
    if (!cdsCompanhia.isActive() || cdsCompanhia.isEmpty())
        return false;
    const QString type = cdsCompanhia.asString(IDNACCIA);
    return (m_view.checked(Chb::chbnacional) && type == u"1"_s) ||
           (m_view.checked(Chb::chbinternacional) && type == u"2"_s);
}

void CompanyList::clickCell(const QString& field)
{
    if (!isField(field, IDCHECK))
        return; // a click on a label only makes it the current cell
    if (!cdsCompanhia.isActive() || cdsCompanhia.isEmpty())
        return; // a closed or empty list has no row to toggle
    cdsCompanhia.edit();
    if (currentRowActive()) {
        const QString flag = cdsCompanhia.asString(IDCHECK);
        if (flag == u"N"_s)
            cdsCompanhia.setValue(IDCHECK, u"S"_s);
        else if (flag == u"S"_s)
            cdsCompanhia.setValue(IDCHECK, u"N"_s);
    }
    // Committed also when nothing changed, so the grid redraws the row.
    cdsCompanhia.post();
}

void CompanyList::clickTitle(const QString& field)
{
    m_view.setBusyCursor(true);
    try {
        const bool nacional = m_view.checked(Chb::chbnacional);
        const bool internacional = m_view.checked(Chb::chbinternacional);
        if (isField(field, IDCHECK) && (nacional || internacional)) {
            cdsCompanhia.close();
            const QString value = boTodos ? u"N"_s : u"S"_s;
            load(nacional ? value : QString(), internacional ? value : QString(), true);
            boTodos = !boTodos;
        }
    } catch (...) {
        m_view.setBusyCursor(false);
        throw;
    }
    m_view.setBusyCursor(false);
}

void CompanyList::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!isField(m_view.dbgCompanhiaSelectedField(), IDCHECK))
        return;
    if (!currentRowActive())
        return;
    if (key != Qt::Key_Space)
        return;
    // The check column is the grid's first column.
    if (modifiers.testFlag(Qt::ControlModifier))
        clickTitle(IDCHECK);
    else
        clickCell(IDCHECK);
}

void CompanyList::sweep(Chb box, const QString& filter)
{
    if (!m_view.checked(box)) {
        m_view.dtsCompanhiaDetach();
        try {
            cdsCompanhia.setFilter(filter);
            cdsCompanhia.setFiltered(true);
            if (cdsCompanhia.isActive()) {
                // Each committed row leaves the narrowed list, so it shrinks to nothing;
                // the count only bounds the walk should a row stay in it.
                for (int left = cdsCompanhia.recordCount(); left > 0 && !cdsCompanhia.isEmpty();
                     --left) {
                    cdsCompanhia.last();
                    cdsCompanhia.edit();
                    cdsCompanhia.setValue(IDCHECK, u"N"_s);
                    cdsCompanhia.post();
                }
            }
        } catch (...) {
            m_view.dtsCompanhiaAttach();
            cdsCompanhia.setFiltered(false);
            throw;
        }
        m_view.dtsCompanhiaAttach();
        cdsCompanhia.setFiltered(false);
    }
    m_view.dbgCompanhiaRefresh();
}

void CompanyList::nationalChanged()
{
    sweep(Chb::chbnacional, u"IDNACCIA = '1' and IDCHECK = 'S'"_s);
}

void CompanyList::internationalChanged()
{
    sweep(Chb::chbinternacional, u"IDNACCIA = '2' and IDCHECK = 'S'"_s);
}
