#include "batch/BatchRunner.h"

#include "base/HostError.h"
#include "batch/RunCapture.h"
#include "batch/UserInput.h"
#include "host/Consiste.h"
#include "screen/PlanScreenDriver.h"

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
using Step = std::function<void(const PlanScreenDriver&, const BatchOptions&)>;

template <typename T> T* present(T* control)
{
    if (!control)
        throw HostError(u"A tela do plano não está mais aberta."_s);
    return control;
}

// A step the screen did not take as given: the run stops before any plan, with a line
// naming the option, the value asked for and what happened instead.
[[noreturn]] void refuse(const QString& option, const QString& value, const QString& reason)
{
    const bool plain = !value.isEmpty() && !value.contains(u' ');
    throw HostError(u"%1 %2: %3"_s.arg(option, plain ? value : u'"' + value + u'"', reason));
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

// What a box is called on the screen, for messages.
QString caption(const QCheckBox* box)
{
    return u'"' + box->text().remove(u'&') + u'"';
}

// Clicks the box when it is not as wanted; fails when it cannot be, or did not become so.
void setChecked(QCheckBox* box, bool checked, const QString& option, const QString& value)
{
    if (box->isChecked() == checked)
        return;
    if (!box->isEnabled())
        refuse(option, value, u"a caixa %1 está desabilitada"_s.arg(caption(box)));
    UserInput::clickIndicator(box);
    if (box->isChecked() != checked)
        refuse(option, value,
               u"a caixa %1 não ficou %2"_s.arg(caption(box),
                                                checked ? u"marcada"_s : u"desmarcada"_s));
}

// The group's boxes checked as `wanted` names them (`names`: the boxes' names, in order).
void setGroup(const QList<QCheckBox*>& group, const QStringList& names, const QStringList& wanted,
              const QString& option)
{
    const QString value = wanted.join(u',');
    for (qsizetype i = 0; i < group.size() && i < names.size(); ++i)
        setChecked(present(group.at(i)), wanted.contains(names.at(i)), option, value);
    // A later click may undo an earlier one (a box that rules others): the whole group is
    // looked at once all are done.
    for (qsizetype i = 0; i < group.size() && i < names.size(); ++i)
        if (group.at(i)->isChecked() != wanted.contains(names.at(i)))
            refuse(option, value,
                   u"a caixa %1 não ficou %2"_s.arg(
                       caption(group.at(i)),
                       wanted.contains(names.at(i)) ? u"marcada"_s : u"desmarcada"_s));
}

// --- The kinds of step: option → control → input ---

using TextOption = std::optional<QString> BatchOptions::*;
using ListOption = std::optional<QStringList> BatchOptions::*;
using Field = QLineEdit* (PlanScreenDriver::*)() const;
using Boxes = QList<QCheckBox*> (PlanScreenDriver::*)() const;
using Box = QCheckBox* (PlanScreenDriver::*)() const;
using Choice = QComboBox* (PlanScreenDriver::*)() const;
// Whether the field's text holds what was typed, as the field writes it.
using Holds = bool (*)(const QString& text, const QString& typed);

// A code field: the text itself, in any letter case.
bool sameCode(const QString& text, const QString& typed)
{
    return text.trimmed().compare(typed, Qt::CaseInsensitive) == 0;
}

// A date field with its mask: the same digits.
bool sameDigits(const QString& text, const QString& typed)
{
    const auto digits = [](const QString& t) {
        QString d;
        for (const QChar c : t)
            if (c.isDigit())
                d += c;
        return d;
    };
    return digits(text) == digits(typed);
}

// The option's text typed over the field's. The field must take it as it is: a disabled or
// read-only field, a character no keyboard key gives, or one the field refuses or cuts is a
// step not done.
Step typed(const QString& name, TextOption option, Field field, Holds holds)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
        if (!(options.*option))
            return;
        const QString& value = *(options.*option);
        QLineEdit* entry = present((screen.*field)());
        // A field that takes no typing but already holds the value asked for is as asked.
        if ((!entry->isEnabled() || entry->isReadOnly()) && holds(entry->text(), value))
            return;
        if (!entry->isEnabled() || entry->isReadOnly())
            refuse(name, value,
                   option != &BatchOptions::branch ? u"o campo não aceita digitação"_s
                   // The branch field takes no typing only where the branch is fixed.
                   : options.fixedBranch ? u"filial fixa (--filial-fixa)"_s
                                         : u"filial fixa nas configurações (ModuFili)"_s);
        for (const QChar c : value)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                refuse(name, value, u"o caractere \"%1\" não se digita no campo"_s.arg(c));
        typeOver(entry, value);
        if (!holds(entry->text(), value))
            refuse(name, value,
                   u"o campo recusou ou cortou caracteres e ficou com \"%1\""_s.arg(entry->text()));
    };
}

// A click into the field once the option's entry is typed: leaving an entry (and the panel
// it sits in) runs their exit rules.
Step leftFor(TextOption option, Field field)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
        if (options.*option)
            UserInput::click(present((screen.*field)()));
    };
}

// The group's boxes checked as the option names them.
Step ticked(const QString& name, ListOption option, Boxes boxes, const QStringList& names)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
        if (options.*option)
            setGroup((screen.*boxes)(), names, *(options.*option), name);
    };
}

// --cias: one click on the pick column's title for all, one on each company's row otherwise;
// each company asked for must end picked.
Step picked(QTableView* (PlanScreenDriver::*grid)() const)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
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
        const QString value = options.companyCodes.join(u',');
        for (const QString& code : std::as_const(options.companyCodes)) {
            const QModelIndex cell = screen.companyCell(code);
            if (!cell.isValid())
                throw HostError(
                    u"Companhia '%1' não consta da lista de companhias da filial."_s.arg(code));
            view->scrollTo(cell);
            UserInput::click(view->viewport(), view->visualRect(cell).center());
        }
        for (const QString& code : std::as_const(options.companyCodes))
            if (!screen.companyPicked(code))
                refuse(u"--cias"_s, value, u"a companhia %1 não ficou selecionada"_s.arg(code));
    };
}

// --periodicidade: "Todas", "Diária" or weekdays. Checking "Todas" unchecks "Diária" and the
// weekdays; it is enabled only while "Diária" is unchecked.
Step periodicity(Box every, Box daily, Boxes weekdays)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
        if (!options.periodicity)
            return;
        const QString name = u"--periodicidade"_s;
        QCheckBox* todas = present((screen.*every)());
        QCheckBox* diaria = present((screen.*daily)());
        switch (*options.periodicity) {
        case BatchOptions::Periodicity::Todas:
            setChecked(diaria, false, name, u"todas"_s);
            setChecked(todas, true, name, u"todas"_s);
            break;
        case BatchOptions::Periodicity::Diaria:
            setChecked(todas, false, name, u"diaria"_s);
            setChecked(diaria, true, name, u"diaria"_s);
            break;
        case BatchOptions::Periodicity::DiasDaSemana: {
            const QString value = options.weekdays.join(u',');
            setChecked(todas, false, name, value);
            setChecked(diaria, false, name, value);
            setGroup((screen.*weekdays)(), BatchOptions::weekdayNames(), options.weekdays, name);
            break;
        }
        }
    };
}

// --relatorio: into the box, to the first name, then down to the one asked for, which must
// end the one in use.
Step chosen(TextOption option, Choice box)
{
    return [=](const PlanScreenDriver& screen, const BatchOptions& options) {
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
        if (!names->isEnabled())
            refuse(u"--relatorio"_s, *(options.*option),
                   u"a lista de relatórios está desabilitada"_s);
        names->setFocus(Qt::TabFocusReason);
        UserInput::key(names, Qt::Key_Home);
        for (int i = 0; i < wanted; ++i)
            UserInput::key(names, Qt::Key_Down);
        if (names->currentIndex() != wanted)
            refuse(u"--relatorio"_s, *(options.*option),
                   u"o relatório em uso ficou \"%1\""_s.arg(names->currentText()));
    };
}

// The steps in the order a user does them, by stage; each reads input(option, control): how
// the option's value is put into which of the driver's controls. Between stages the run stops
// when its server was found gone: the screen could only say so again at every later step.
const std::vector<std::vector<Step>>& stages()
{
    using D = PlanScreenDriver;
    using O = BatchOptions;
    static const std::vector<std::vector<Step>> all = {
        // Leaving the code field, and with it the branch panel, runs both exit rules.
        {typed(u"--filial"_s, &O::branch, &D::branchField, sameCode),
         leftFor(&O::branch, &D::dateField)},
        // Typed even when a failed branch check took the focus back: the step is the date's.
        {typed(u"--data"_s, &O::date, &D::dateField, sameDigits)},
        {ticked(u"--tipo"_s, &O::companyTypes, &D::companyTypeBoxes, O::companyTypeNames()),
         ticked(u"--perfil"_s, &O::profiles, &D::profileBoxes, O::profileNames()),
         ticked(u"--servicos"_s, &O::services, &D::serviceBoxes, O::serviceNames())},
        {picked(&D::companyGrid)},
        {periodicity(&D::everyPeriodBox, &D::dailyBox, &D::weekdayBoxes),
         chosen(&O::report, &D::reportBox)},
    };
    return all;
}

// The button of each report action.
QAbstractButton* actionButton(const PlanScreenDriver& screen, BatchOptions::Action action)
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

BatchRunner::BatchRunner(const PlanScreenDriver& screen, const BatchOptions& options)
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
