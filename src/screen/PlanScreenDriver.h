#pragma once

#include <QDate>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QTableView;
class QWidget;

// The plan screen's controls by what they are for, handed to a program that works the
// screen as a user would (the host's batch mode): it sends them real input events, so every
// focus, exit and check rule of the screen runs as for a user. The module implements it over
// its open screen and hands one out through its entry `DriverPlanoAbast`; the caller needs
// no header of the screen's implementation and names no control by a string.
//
// Every control belongs to the screen: a pointer is null once the screen is released.
class PlanScreenDriver
{
public:
    virtual ~PlanScreenDriver() = default;

    // The screen itself; its parent is the child window that frames it in the host.
    virtual QWidget* screen() const = 0;

    // Branch code and reference date entries.
    virtual QLineEdit* branchField() const = 0;
    virtual QLineEdit* dateField() const = 0;

    // The boxes of each selection group, in screen order.
    virtual QList<QCheckBox*> companyTypeBoxes() const = 0; // national, international
    virtual QList<QCheckBox*> profileBoxes() const = 0;     // regular, extras
    virtual QList<QCheckBox*> serviceBoxes() const = 0;     // meals, miscellany, handling, manuseio
    // Periodicity: "Todas", "Diária" and the weekdays from Sunday to Saturday.
    virtual QCheckBox* everyPeriodBox() const = 0;
    virtual QCheckBox* dailyBox() const = 0;
    virtual QList<QCheckBox*> weekdayBoxes() const = 0;

    // The company grid, and the cell of a company's row that a click picks or unpicks, by
    // the company's code (case ignored); invalid when the branch's list lacks the company.
    virtual QTableView* companyGrid() const = 0;
    virtual QModelIndex companyCell(const QString& code) const = 0;
    // Whether the company of that code is picked for the plan (false when the list lacks it).
    virtual bool companyPicked(const QString& code) const = 0;

    // The report names and the four report actions.
    virtual QComboBox* reportBox() const = 0;
    virtual QAbstractButton* saveAsButton() const = 0;
    virtual QAbstractButton* printButton() const = 0;
    virtual QAbstractButton* previewButton() const = 0;
    virtual QAbstractButton* reportEditButton() const = 0;

    // The busy panel of a generation run, its "Cancelar" button and its progress bar.
    virtual QWidget* busyPanel() const = 0;
    virtual QAbstractButton* cancelButton() const = 0;
    virtual QProgressBar* progressBar() const = 0;

    // What the plan the screen holds was generated for: the branch, the reference date and
    // the selection criteria in the text the plan history keeps; none before a generation.
    struct GeneratedPlan
    {
        QString branch;
        QDate referenceDate;
        QString criteria;
    };
    virtual std::optional<GeneratedPlan> generatedPlan() const = 0;

    // The module's exported entry (C linkage): a new driver of the open plan screen, owned
    // by the caller, or null when no screen is open.
    using Entry = PlanScreenDriver* (*)();
    static constexpr const char* entryName = "DriverPlanoAbast";
};
