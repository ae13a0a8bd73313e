// The plan screen's memory of the criteria last generated with (setting LembrarCriterios).
#include "screen/TfrmPlanoAbast.h"

#include "host/MessageService.h"
#include "plan/RememberedCriteria.h"
#include "reportui/TReportDesignerDialog.h"

#include <QComboBox>

using namespace Qt::Literals::StringLiterals;

void TfrmPlanoAbast::restoreCriteria()
{
    if (!m_settings.rememberCriteria)
        return;
    const std::optional<RememberedCriteria> last =
        RememberedCriteria::load(m_settings.criteriaFile);
    if (!last)
        return;
    const QStringList dropped = last->restore(*this, m_logic->cdsCompanhia);
    // A report no longer in the box leaves the box as it opened.
    const int report = last->report.isEmpty() ? -1 : cbbReportNames->findText(last->report);
    if (report >= 0)
        cbbReportNames->setCurrentIndex(report);
    dbgCompanhiaRefresh();
    if (!dropped.isEmpty())
        MessageService::current().showInformation(
            u"Companhias dos últimos critérios que não estão mais na lista da filial foram "
            u"retiradas da seleção: %1."_s.arg(dropped.join(u", "_s)));
}

void TfrmPlanoAbast::rememberCriteria() const
{
    if (!m_settings.rememberCriteria)
        return;
    RememberedCriteria::of(*this, m_logic->cdsCompanhia, rpddPadrao->reportName())
        .save(m_settings.criteriaFile);
}
