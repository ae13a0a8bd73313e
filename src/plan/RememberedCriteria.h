#pragma once

#include "companies/CompanyListView.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ClientDataset;

// The criteria of the last plan a planner generated, for the screen to open with them again
// (setting LembrarCriterios): the checked boxes of the company types, profiles, services and
// periodicity, the picked companies and the report. Kept in the user's settings file in a
// group of its own ("UltimosCriterios"), by the boxes' names, so a file stays readable when
// the boxes move on the screen.
class RememberedCriteria
{
public:
    QList<Chb> checkedBoxes;
    QStringList companies; // CDCIA of the picked companies, in the list's order
    QString report;

    static const QString group; // "UltimosCriterios"

    // What the screen holds now: its boxes, the picks of `cdsCompanhia`, the report chosen.
    static RememberedCriteria of(const CompanyListView& view, const ClientDataset& cdsCompanhia,
                                 const QString& report);
    // Nothing when the file holds no criteria (none generated yet, or another program's file).
    static std::optional<RememberedCriteria> load(const QString& file);
    void save(const QString& file) const;

    // Puts the criteria back on the screen where they still hold: the boxes through the view
    // (so each box's rule runs, as for a click), in the order types, profiles, services,
    // periodicity, and then the companies still in the branch's list and of a checked type.
    // Returns the companies that could not be picked again, for the screen's one notice.
    QStringList restore(CompanyListView& view, ClientDataset& cdsCompanhia) const;

    // A box's name in the file ("nacional", "refeicao", "todas", "seg", ...).
    static QString nameOf(Chb box);
};
