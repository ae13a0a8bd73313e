#include "PlainPlan.h"

#include "companies/CompanyList.h"
#include "plan/PlanMessages.h"

PlainPlan::View::View(const QString& branch, const QDate& date)
    : m_branch(branch), m_date(date), m_messages(planMessageLines())
{
    for (Chb b :
         {Chb::chbnacional, Chb::chbinternacional, Chb::chbregular, Chb::chbextras, Chb::chbtodas,
          Chb::chbrefeicao, Chb::chbmiscelanea, Chb::chbhanding, Chb::chbManuseio})
        m_checked.insert(b, true);
    m_tags = {{Chb::chbrefeicao, 1},
              {Chb::chbmiscelanea, 2},
              {Chb::chbhanding, 3},
              {Chb::chbManuseio, 5}};
}

PlainPlan::PlainPlan(const QString& branch, const QDate& date) : view(branch, date)
{
    plano.report.setToday([date] { return date; });
    plano.netPlanoAbast.Open();
    plano.report.fetchWorkKey();
    plano.companies.loadForBranch();
    plano.report.layOut();
    boTodos = false; // the select-all picks every company
    plano.companies.clickTitle(QStringLiteral("IDCHECK"));
}

void PlainPlan::run()
{
    plano.run.generate();
}
