#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ClientDataset;
class QIODevice;

// One file per company out of a plan: the plan's rows parted by company (the company code
// column of ReportDataColumns), each part holding every column of the plan and only that
// company's legs, and the name of each part's file from a pattern. The pattern's "{cia}"
// becomes the company as the plan shows it (its abbreviation, else its code), "{filial}" the
// branch code and "{data}" the reference date (yyyy-MM-dd), from the report's header values,
// else from the part's first row. Every value goes in through ReportCatalog::safeFileName, so
// no company code ("../x", "A/B") can lead out of the folder the pattern names. Each part is
// the plan seen through the filter "<company code column> = '<code>'", so
// a report made from a part knows its company even when the part has no legs. The files of
// one split are a set: all of them or none (SaveFileSet).
class CompanySplit
{
public:
    // A company picked for the plan: its code and how the pick list shows it.
    struct Company
    {
        QString code;
        QString label;
    };
    // One company's part of the plan and the file it goes to.
    struct Part
    {
        QString code;
        QString fileName;
        std::shared_ptr<ClientDataset> rows;
    };
    // Writes one part (its rows, laid out as the plan) for the file `fileName` to `out`.
    using PartWriter =
        std::function<void(const ClientDataset& rows, const QString& fileName, QIODevice& out)>;

    static const QString companyField; // "{cia}"
    static bool namesCompany(const QString& pattern);
    // The name a planner chose with "Um arquivo por companhia": "-{cia}" before its suffix,
    // unless the name already holds "{cia}".
    static QString withCompanyField(const QString& fileName);

    CompanySplit(const ClientDataset& plan, ReportContext context, ReportDataColumns columns);

    // The parts in the order of their "{cia}" values. A plan without the company code column, a
    // company whose name leaves nothing safe, or two parts that would share one file are
    // HostErrors, raised before any file is written. `report`, a report made from the whole plan,
    // may name companies (its company code and abbreviation) that the plan has no leg of, such as
    // those whose legs were all removed since an earlier plan: each of them gets a part without
    // rows.
    std::vector<Part> parts(const QString& pattern, const ClientDataset* report = nullptr) const;
    // The chosen companies that have no row in the plan, in the order given.
    QList<Company> withoutRows(const QList<Company>& chosen) const;
    // Writes every part through `writePart`, all files or none, then shows one notice per
    // chosen company that got no file. Returns the names of the files written.
    QStringList write(const QString& pattern, const QList<Company>& chosen,
                      const PartWriter& writePart, const ClientDataset* report = nullptr) const;

private:
    const ClientDataset& m_plan;
    ReportContext m_context;
    ReportDataColumns m_columns;
};
