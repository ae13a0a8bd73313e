#include "batch/BatchRunner.h"

#include "batch/RunCapture.h"
#include "batch/UserInput.h"
#include "host/Consiste.h"
#include "host/HostError.h"
#include "screen/PlanoAbastDriver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One step on the screen: what it does, through the driver, with the input its option asks
// for (nothing when the option was not given).
using Step = std::function<void(const PlanoAbastDriver&, const BatchOptions&)>;

template <typename T> T* present(T* control)
{
    if (!control)
        throw HostError(u"A tela do plano não está mais aberta."_s);
    return control;
}

// Selects what the field holds and types over it, as a user does; an empty text deletes it.
void typeOver(QLineEdit* field, const QString& text)
{
    if (!field->hasFocus())
        UserInput::click(field);
    UserInput::key(field, Qt::Key_A, Qt::ControlModifier, u"a"_s);
    if (text.isEmpty())
        UserInput::key(field, Qt::Key_Backspace, Qt::NoModifier, u"\b"_s);
    else
        UserInput::type(field, text);
}

void setChecked(QCheckBox* box, bool checked)
{
    if (box->isChecked() != checked && box->isEnabled())
        UserInput::clickIndicator(box);
}

// The group's boxes checked as `wanted` names them (`names`: the boxes' names, in order).
void setGroup(const QList<QCheckBox*>& group, const QStringList& names, const QStringList& wanted)
{
    for (qsizetype i = 0; i < group.size() && i < names.size(); ++i)
        setChecked(present(group.at(i)), wanted.contains(names.at(i)));
}

// --- The kinds of step: option → control → input ---

using TextOption = std::optional<QString> BatchOptions::*;
using ListOption = std::optional<QStringList> BatchOptions::*;
using Field = QLineEdit* (PlanoAbastDriver::*)() const;
using Boxes = QList<QCheckBox*> (PlanoAbastDriver::*)() const;
using Box = QCheckBox* (PlanoAbastDriver::*)() const;
using Choice = QComboBox* (PlanoAbastDriver::*)() const;

// The option's text typed over the field's.
Step typed(TextOption option, Field field)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        if (options.*option)
            typeOver(present((screen.*field)()), *(options.*option));
    };
}

// A click into the field once the option's entry is typed: leaving an entry (and the panel
// it sits in) runs their exit rules.
Step leftFor(TextOption option, Field field)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        if (options.*option)
            UserInput::click(present((screen.*field)()));
    };
}

// The group's boxes checked as the option names them.
Step ticked(ListOption option, Boxes boxes, const QStringList& names)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        if (options.*option)
            setGroup((screen.*boxes)(), names, *(options.*option));
    };
}

// --cias: one click on the pick column's title for all, one on each company's row otherwise.
Step picked(QTableView* (PlanoAbastDriver::*grid)() const)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        QTableView* view = present((screen.*grid)());
        if (options.companies == BatchOptions::Companies::Nenhuma)
            return;
        if (options.companies == BatchOptions::Companies::Todas) {
            QHeaderView* header = view->horizontalHeader();
            UserInput::click(header->viewport(),
                             QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                                    header->height() / 2));
            return;
        }
        for (const QString& code : std::as_const(options.companyCodes)) {
            const QModelIndex cell = screen.companyCell(code);
            if (!cell.isValid())
                throw HostError(
                    u"Companhia '%1' não consta da lista de companhias da filial."_s.arg(code));
            view->scrollTo(cell);
            UserInput::click(view->viewport(), view->visualRect(cell).center());
        }
    };
}

// --periodicidade: "Todas", "Diária" or weekdays. Checking "Todas" unchecks "Diária" and the
// weekdays; it is enabled only while "Diária" is unchecked.
Step periodicity(Box every, Box daily, Boxes weekdays)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        if (!options.periodicity)
            return;
        QCheckBox* todas = present((screen.*every)());
        QCheckBox* diaria = present((screen.*daily)());
        switch (*options.periodicity) {
        case BatchOptions::Periodicity::Todas:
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
            setGroup((screen.*weekdays)(), BatchOptions::weekdayNames(), options.weekdays);
            break;
        }
    };
}

// --relatorio: into the box, to the first name, then down to the one asked for.
Step chosen(TextOption option, Choice box)
{
    return [=](const PlanoAbastDriver& screen, const BatchOptions& options) {
        if (!(options.*option))
            return;
        QComboBox* names = present((screen.*box)());
        const int wanted = names->findText(*(options.*option), Qt::MatchExactly);
        if (wanted < 0) {
            QStringList all;
            for (int i = 0; i < names->count(); ++i)
                all << names->itemText(i);
            throw HostError(u"Relatório '%1' não encontrado. Relatórios: %2."_s.arg(
                *(options.*option), all.join(u", "_s)));
        }
        if (names->currentIndex() == wanted)
            return;
        names->setFocus(Qt::TabFocusReason);
        UserInput::key(names, Qt::Key_Home);
        for (int i = 0; i < wanted; ++i)
            UserInput::key(names, Qt::Key_Down);
    };
}

// The steps in the order a user does them, by stage; each reads input(option, control): how
// the option's value is put into which of the driver's controls. Between stages the run stops
// when its server was found gone: the screen could only say so again at every later step.
const std::vector<std::vector<Step>>& stages()
{
    using D = PlanoAbastDriver;
    using O = BatchOptions;
    static const std::vector<std::vector<Step>> all = {
        // Leaving the code field, and with it the branch panel, runs both exit rules.
        {typed(&O::branch, &D::branchField), leftFor(&O::branch, &D::dateField)},
        // Typed even when a failed branch check took the focus back: the step is the date's.
        {typed(&O::date, &D::dateField)},
        {ticked(&O::companyTypes, &D::companyTypeBoxes, O::companyTypeNames()),
         ticked(&O::profiles, &D::profileBoxes, O::profileNames()),
         ticked(&O::services, &D::serviceBoxes, O::serviceNames())},
        {picked(&D::companyGrid)},
        {periodicity(&D::everyPeriodBox, &D::dailyBox, &D::weekdayBoxes),
         chosen(&O::report, &D::reportBox)},
    };
    return all;
}

// The button of each report action.
QAbstractButton* actionButton(const PlanoAbastDriver& screen, BatchOptions::Action action)
{
    switch (action) {
    case BatchOptions::Action::Salvar:
        return screen.saveAsButton();
    case BatchOptions::Action::Imprimir:
        return screen.printButton();
    case BatchOptions::Action::Visualizar:
        return screen.previewButton();
    case BatchOptions::Action::Editar:
        return screen.reportEditButton();
    }
    return nullptr;
}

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
            UserInput::click(m_cancel);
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

BatchRunner::BatchRunner(const PlanoAbastDriver& screen, const BatchOptions& options)
    : m_screen(screen), m_options(options)
{
}

void BatchRunner::checkAbort() const
{
    if (m_abort && m_abort())
        throw ReportedError(u"execução interrompida"_s);
}

void BatchRunner::prepare()
{
    checkAbort();
    for (const std::vector<Step>& stage : stages()) {
        for (const Step& step : stage)
            step(m_screen, m_options);
        checkAbort();
    }
}

void BatchRunner::armCancel()
{
    if (m_options.cancelAtLeg <= 0)
        return;
    auto* probe = new CancelAtLeg(present(m_screen.busyPanel()), present(m_screen.cancelButton()),
                                  m_options.cancelAtLeg);
    probe->setParent(present(m_screen.screen()));
}

void BatchRunner::armRunCapture()
{
    if (m_options.runCapture.isEmpty())
        return;
    auto* probe = new RunCapture(m_screen, m_options.runCapture);
    probe->setParent(present(m_screen.screen()));
}

std::exception_ptr BatchRunner::pressAction()
{
    QAbstractButton* button = present(actionButton(m_screen, m_options.action));
    armCancel();
    armRunCapture();
    m_actionFailure = nullptr;
    m_inAction = true;
    UserInput::click(button);
    m_inAction = false;
    return m_actionFailure;
}

void BatchRunner::noteFailure(std::exception_ptr failure)
{
    if (m_inAction && !m_actionFailure)
        m_actionFailure = failure;
}
