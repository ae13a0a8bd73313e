#include "batch/BatchRunner.h"

#include "batch/RunCapture.h"
#include "host/Consiste.h"
#include "host/HostError.h"
#include "host/widgets/TDataSource.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The screen's boxes of each group, in screen order, with the batch's names for them.
const QStringList typeBoxes = {u"chbnacional"_s, u"chbinternacional"_s};
const QStringList typeNames = {u"nacional"_s, u"internacional"_s};
const QStringList profileBoxes = {u"chbregular"_s, u"chbextras"_s};
const QStringList profileNames = {u"regular"_s, u"extras"_s};
const QStringList serviceBoxes = {u"chbrefeicao"_s, u"chbmiscelanea"_s, u"chbhanding"_s,
                                  u"chbManuseio"_s};
const QStringList serviceNames = {u"refeicao"_s, u"miscelanea"_s, u"handling"_s, u"manuseio"_s};
const QStringList weekdayBoxes = {u"chbdom"_s, u"chbseg"_s, u"chbter"_s, u"chbqua"_s,
                                  u"chbqui"_s, u"chbsex"_s, u"chbsab"_s};
const QStringList weekdayNames = {u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s,
                                  u"qui"_s, u"sex"_s, u"sab"_s};

// Presses "Cancelar" from the event dispatch at the start of the leg after the N-th: what a
// click made while the N-th leg is written amounts to, since the run lets user input in only
// there. It counts the dispatches of the run by an event that posts itself again each time
// it is delivered (a dispatch delivers only what was posted before it began).
class CancelAtLeg : public QObject
{
public:
    CancelAtLeg(QWidget* busyPanel, QAbstractButton* cancel, int leg)
        : m_busyPanel(busyPanel), m_cancel(cancel), m_leg(leg)
    {
        post();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != probeType())
            return QObject::event(e);
        // Dispatches before the run shows its busy panel are no leg starts.
        if (m_busyPanel && m_busyPanel->isVisible())
            ++m_dispatches;
        if (m_dispatches == m_leg + 1 && m_cancel) {
            QTest::mouseClick(m_cancel, Qt::LeftButton);
            return true;
        }
        post();
        return true;
    }

private:
    static QEvent::Type probeType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    void post() { QCoreApplication::postEvent(this, new QEvent(probeType())); }

    QPointer<QWidget> m_busyPanel;
    QPointer<QAbstractButton> m_cancel;
    int m_leg;
    int m_dispatches = 0;
};

} // namespace

BatchRunner::BatchRunner(QWidget* screen, const BatchOptions& options)
    : m_screen(screen), m_options(options)
{
}

template <typename T> T* BatchRunner::control(const QString& name) const
{
    T* found = m_screen ? m_screen->findChild<T*>(name) : nullptr;
    if (!found)
        throw HostError(u"A tela não tem o controle '%1'."_s.arg(name));
    return found;
}

void BatchRunner::clickInto(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void BatchRunner::typeInto(QLineEdit* edit, const QString& text)
{
    if (!edit->hasFocus())
        clickInto(edit);
    // Select what the field holds and type over it; an empty text deletes it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

void BatchRunner::setChecked(QCheckBox* box, bool checked)
{
    if (box->isChecked() == checked || !box->isEnabled())
        return;
    // A click on the box's indicator, where a user aims.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                      indicator.isValid() ? indicator.center() : box->rect().center());
}

void BatchRunner::setGroup(const QStringList& boxes, const QStringList& names,
                           const QStringList& wanted)
{
    for (int i = 0; i < boxes.size(); ++i)
        setChecked(control<QCheckBox>(boxes.at(i)), wanted.contains(names.at(i)));
}

void BatchRunner::setPeriodicity()
{
    auto* todas = control<QCheckBox>(u"chbtodas"_s);
    auto* diaria = control<QCheckBox>(u"chbdiaria"_s);
    switch (*m_options.periodicity) {
    case BatchOptions::Periodicity::Todas:
        // Checking "Todas" unchecks "Diária" and the weekdays; it is enabled only while
        // "Diária" is unchecked.
        setChecked(diaria, false);
        setChecked(todas, true);
        break;
    case BatchOptions::Periodicity::Diaria:
        setChecked(todas, false);
        setChecked(diaria, true);
        break;
    case BatchOptions::Periodicity::DiasDaSemana:
        setChecked(todas, false);
        setChecked(diaria, false);
        setGroup(weekdayBoxes, weekdayNames, m_options.weekdays);
        break;
    }
}

void BatchRunner::pickCompanies()
{
    auto* grid = control<QTableView>(u"dbgCompanhia"_s);
    const QAbstractItemModel* model = grid->model();
    if (m_options.companies == BatchOptions::Companies::Nenhuma)
        return;
    if (m_options.companies == BatchOptions::Companies::Todas) {
        // One click on the pick column's title.
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    // The grid shows the company label only; its data source (under the grid's own title
    // model) also holds the code.
    QList<const QAbstractProxyModel*> proxies; // from the view's model down
    const QAbstractItemModel* inner = model;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(inner)) {
        proxies.prepend(proxy);
        inner = proxy->sourceModel();
    }
    const auto* source = qobject_cast<const TDataSource*>(inner);
    if (!source)
        throw HostError(u"A grade de companhias não está ligada à lista de companhias."_s);
    for (const QString& code : std::as_const(m_options.companyCodes)) {
        int row = -1;
        for (int r = 0; r < source->rowCount() && row < 0; ++r) {
            if (source->fieldValue(r, u"CDCIA"_s)
                    .toString()
                    .trimmed()
                    .compare(code, Qt::CaseInsensitive) == 0)
                row = r;
        }
        if (row < 0)
            throw HostError(
                u"Companhia '%1' não consta da lista de companhias da filial."_s.arg(code));
        QModelIndex cell = source->index(row, 0);
        for (const QAbstractProxyModel* proxy : std::as_const(proxies))
            cell = proxy->mapFromSource(cell);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(cell).center());
    }
}

void BatchRunner::chooseReport()
{
    auto* names = control<QComboBox>(u"cbbReportNames"_s);
    const int wanted = names->findText(*m_options.report, Qt::MatchExactly);
    if (wanted < 0)
        throw HostError(
            u"Relatório '%1' não encontrado. Relatórios: %2."_s.arg(*m_options.report, [names] {
                QStringList all;
                for (int i = 0; i < names->count(); ++i)
                    all << names->itemText(i);
                return all.join(u", "_s);
            }()));
    if (names->currentIndex() == wanted)
        return;
    // Into the box, to the first name, then down to the one asked for.
    names->setFocus(Qt::TabFocusReason);
    QTest::keyClick(names, Qt::Key_Home);
    for (int i = 0; i < wanted; ++i)
        QTest::keyClick(names, Qt::Key_Down);
}

void BatchRunner::checkAbort() const
{
    if (m_abort && m_abort())
        throw ReportedError(u"execução interrompida"_s);
}

void BatchRunner::prepare()
{
    checkAbort();
    if (m_options.branch) {
        typeInto(control<QLineEdit>(u"medCdFilial"_s), *m_options.branch);
        // Leaving the code field, and with it the branch panel, runs both exit rules.
        clickInto(control<QLineEdit>(u"depDataRef"_s));
        checkAbort();
    }
    if (m_options.date) {
        // Typed into the date field even when a failed branch check took the focus back:
        // the step is the date's.
        typeInto(control<QLineEdit>(u"depDataRef"_s), *m_options.date);
        checkAbort();
    }
    if (m_options.companyTypes)
        setGroup(typeBoxes, typeNames, *m_options.companyTypes);
    if (m_options.profiles)
        setGroup(profileBoxes, profileNames, *m_options.profiles);
    if (m_options.services)
        setGroup(serviceBoxes, serviceNames, *m_options.services);
    checkAbort();
    pickCompanies();
    checkAbort();
    if (m_options.periodicity)
        setPeriodicity();
    if (m_options.report)
        chooseReport();
    checkAbort();
}

void BatchRunner::armCancel()
{
    if (m_options.cancelAtLeg <= 0)
        return;
    auto* probe =
        new CancelAtLeg(control<QWidget>(u"panAnim"_s), control<QAbstractButton>(u"sbtCancelPV"_s),
                        m_options.cancelAtLeg);
    probe->setParent(m_screen);
}

void BatchRunner::armRunCapture()
{
    if (m_options.runCapture.isEmpty())
        return;
    // The child window with its frame, as the planner sees it inside the host's window.
    QWidget* frame = m_screen->parentWidget() ? m_screen->parentWidget() : m_screen.data();
    auto* probe = new RunCapture(frame, control<QWidget>(u"panAnim"_s),
                                 control<QProgressBar>(u"pgbAgrupServ"_s), m_options.runCapture);
    probe->setParent(m_screen);
}

std::exception_ptr BatchRunner::pressAction()
{
    static const char16_t* buttons[] = {u"sbtSalvarComo", u"sbtPrint", u"sbtPreview",
                                        u"sbtReportEdit"};
    auto* button =
        control<QAbstractButton>(QString::fromUtf16(buttons[static_cast<int>(m_options.action)]));
    armCancel();
    armRunCapture();
    m_actionFailure = nullptr;
    m_inAction = true;
    QTest::mouseClick(button, Qt::LeftButton);
    m_inAction = false;
    return m_actionFailure;
}

void BatchRunner::noteFailure(std::exception_ptr failure)
{
    if (m_inAction && !m_actionFailure)
        m_actionFailure = failure;
}
