#include "screen/PlanScreenDriver.h"

#include "plan/PlanChangesSource.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"
#include "widgets/TDataSource.h"
#include "widgets/TDateEditPlus.h"
#include "widgets/TMaskEdit.h"
#include "widgets/TPanel.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// The controls of one screen as the driver hands them out, taken when the driver is made.
struct Controls
{
    QLineEdit* branchField;
    QLineEdit* dateField;
    QList<QCheckBox*> companyTypeBoxes;
    QList<QCheckBox*> profileBoxes;
    QList<QCheckBox*> serviceBoxes;
    QCheckBox* everyPeriodBox;
    QCheckBox* dailyBox;
    QList<QCheckBox*> weekdayBoxes;
    QTableView* companyGrid;
    QComboBox* reportBox;
    QAbstractButton* saveAsButton;
    QAbstractButton* printButton;
    QAbstractButton* previewButton;
    QAbstractButton* reportEditButton;
    QWidget* busyPanel;
    QAbstractButton* cancelButton;
    QProgressBar* progressBar;
};

// The driver of one plan screen; hands out nothing once the screen is gone.
class ScreenDriver final : public PlanScreenDriver
{
public:
    ScreenDriver(TfrmPlanoAbast* form, Controls controls) : m_form(form), m_c(std::move(controls))
    {
    }

    QWidget* screen() const override { return m_form; }
    QLineEdit* branchField() const override { return live(m_c.branchField); }
    QLineEdit* dateField() const override { return live(m_c.dateField); }
    QList<QCheckBox*> companyTypeBoxes() const override { return live(m_c.companyTypeBoxes); }
    QList<QCheckBox*> profileBoxes() const override { return live(m_c.profileBoxes); }
    QList<QCheckBox*> serviceBoxes() const override { return live(m_c.serviceBoxes); }
    QCheckBox* everyPeriodBox() const override { return live(m_c.everyPeriodBox); }
    QCheckBox* dailyBox() const override { return live(m_c.dailyBox); }
    QList<QCheckBox*> weekdayBoxes() const override { return live(m_c.weekdayBoxes); }
    QTableView* companyGrid() const override { return live(m_c.companyGrid); }
    QModelIndex companyCell(const QString& code) const override;
    bool companyPicked(const QString& code) const override;
    QComboBox* reportBox() const override { return live(m_c.reportBox); }
    QAbstractButton* saveAsButton() const override { return live(m_c.saveAsButton); }
    QAbstractButton* printButton() const override { return live(m_c.printButton); }
    QAbstractButton* previewButton() const override { return live(m_c.previewButton); }
    QAbstractButton* reportEditButton() const override { return live(m_c.reportEditButton); }
    QWidget* busyPanel() const override { return live(m_c.busyPanel); }
    QAbstractButton* cancelButton() const override { return live(m_c.cancelButton); }
    QProgressBar* progressBar() const override { return live(m_c.progressBar); }
    std::optional<GeneratedPlan> generatedPlan() const override;

private:
    // The controls are the screen's children: they live exactly as long as it does.
    template <typename T> T live(T control) const { return m_form ? control : T(); }

    QPointer<TfrmPlanoAbast> m_form;
    Controls m_c;
};

QModelIndex ScreenDriver::companyCell(const QString& code) const
{
    if (!m_form)
        return {};
    // The grid shows the company label only; its data source, under the grid's own title
    // model, also holds the code. The cell found there is mapped up to the grid's model.
    QList<const QAbstractProxyModel*> proxies; // from the grid's model down
    const QAbstractItemModel* inner = m_c.companyGrid->model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(inner)) {
        proxies.prepend(proxy);
        inner = proxy->sourceModel();
    }
    const TDataSource* source = m_form->dtsCompanhia;
    if (!source || inner != source)
        return {};
    for (int row = 0; row < source->rowCount(); ++row) {
        if (source->fieldValue(row, u"CDCIA"_s)
                .toString()
                .trimmed()
                .compare(code, Qt::CaseInsensitive) != 0)
            continue;
        QModelIndex cell = source->index(row, 0);
        for (const QAbstractProxyModel* proxy : std::as_const(proxies))
            cell = proxy->mapFromSource(cell);
        return cell;
    }
    return {};
}

std::optional<PlanScreenDriver::GeneratedPlan> ScreenDriver::generatedPlan() const
{
    if (!m_form || !m_form->changesSource().generated())
        return std::nullopt;
    const PlanChangesSource& plan = m_form->changesSource();
    return GeneratedPlan{plan.branch(), plan.referenceDate(), plan.criteria()};
}

bool ScreenDriver::companyPicked(const QString& code) const
{
    const TDataSource* source = m_form ? m_form->dtsCompanhia : nullptr;
    if (!source)
        return false;
    for (int row = 0; row < source->rowCount(); ++row) {
        if (source->fieldValue(row, u"CDCIA"_s)
                .toString()
                .trimmed()
                .compare(code, Qt::CaseInsensitive) == 0)
            return source->fieldValue(row, u"IDCHECK"_s).toString() == u"S"_s;
    }
    return false;
}

} // namespace

std::unique_ptr<PlanScreenDriver> TfrmPlanoAbast::driver()
{
    return std::make_unique<ScreenDriver>(
        this, Controls{
                  medCdFilial,
                  depDataRef,
                  {chbnacional, chbinternacional},
                  {chbregular, chbextras},
                  {chbrefeicao, chbmiscelanea, chbhanding, chbManuseio},
                  chbtodas,
                  chbdiaria,
                  {chbdom, chbseg, chbter, chbqua, chbqui, chbsex, chbsab},
                  dbgCompanhia,
                  cbbReportNames,
                  sbtSalvarComo,
                  sbtPrint,
                  sbtPreview,
                  sbtReportEdit,
                  panAnim,
                  sbtCancelPV,
                  pgbAgrupServ,
              });
}
