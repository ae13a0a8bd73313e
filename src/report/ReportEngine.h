#pragma once

#include "report/CompanySplit.h"
#include "report/ReportCatalog.h"
#include "report/ReportContext.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <functional>
#include <memory>

class ClientDataset;
class ReportDialogs;
class ReportOutput;
class TMessages;

// The report engine behind a base report screen: its report definitions (reports
// directory + report code), the dataset it prints, and the four report actions.
//
// Every action, in this order:
//  1. no report chosen: the text of "Erro" through MensErro (ends with ReportedError);
//  2. reads the chosen definition (a bad one is a HostError naming the file);
//  3. raises BeforeGetQueryParams(params, flag) - the plan is generated there. Anything it
//     throws (a failure, SilentStop, ReportedError) passes through unchanged: no output and
//     no message from the engine. Setting the flag to false ends the action quietly;
//  4. an empty or closed dataset (or none): the text of "Qry_Vaz" as information, no output
//     (an empty plan goes on to a source that reports on one, EmptyPlan::Reported);
//  5. a definition with "dados": its source makes the dataset printed from the plan (an
//     unregistered source was refused at step 2, before the plan was generated);
//  6. print / preview / save as / edit through the ReportDialogs; after a print or a save
//     that wrote something, AfterOutput.
// Messages come from the message table set by setMessages (keys "Arq_Rel_Err", "Erro",
// "Qry_Vaz", "NovoCaption", "NovoPrompt"); without one the keys themselves are shown.
class ReportEngine : public QObject
{
    Q_OBJECT

public:
    using QueryParamsHandler = std::function<void(QVariantList& params, bool& flag)>;

    explicit ReportEngine(QObject* parent = nullptr);
    ~ReportEngine() override;

    // Raised by every action before it reads the dataset. A plain callback, so that
    // exceptions reach the caller of the action.
    QueryParamsHandler BeforeGetQueryParams;

    // A report definition may print a dataset made from the plan's dataset instead of the plan
    // itself: its "dados" entry names a source registered here. A source's HostError reaches
    // the user as the action's message; no output is made.
    using DerivedSource = std::function<std::unique_ptr<ClientDataset>(const ClientDataset& plan)>;
    // Whether the source reports on a plan without rows (what such a plan no longer has, as
    // the changes report does) or an empty plan is "Qry_Vaz" as for the plan itself.
    enum class EmptyPlan { NotReported, Reported };
    void setDerivedSource(const QString& name, DerivedSource source,
                          EmptyPlan emptyPlan = EmptyPlan::NotReported);
    // Raised after a print or a "Salvar como" has written the plan (not a preview, not an
    // edit), with the definition used: the plan history records the plan there.
    std::function<void(const ReportDefinition& definition, const ClientDataset& plan)> AfterOutput;
    // "Salvar como" with one file per company (ReportDialogs::perCompany): the companies picked
    // for the plan, so that one without legs is named in a notice. Set by the screen.
    std::function<QList<CompanySplit::Company>()> ChosenCompanies;

    void setReportsDirectory(const QString& directory); // default: defaultReportsDirectory()
    QString reportsDirectory() const;
    // Where the designer writes the user's copies (default: ReportCatalog::defaultUserDirectory()).
    void setUserReportsDirectory(const QString& directory);
    QString userReportsDirectory() const;
    void setReportCode(const QString& code); // e.g. "Kiv330"
    QString reportCode() const;
    // The class groups of the dataset, for the definitions that do not say (see ReportCatalog).
    void setClassGroups(const ReportClassGroups& classGroups) { m_classGroups = classGroups; }
    // The data columns of a definition that has no "dataColumns" (see ReportCatalog).
    void setDataColumns(const ReportDataColumns& columns) { m_dataColumns = columns; }
    ReportCatalog catalog() const;

    void setDataSet(ClientDataset* data);
    ClientDataset* dataSet() const { return m_data; }
    void setMessages(const TMessages* messages);
    const TMessages* messages() const { return m_messages; }
    // Branch code and name and reference date for the page header (blanks come from the data).
    void setHeaderValues(const ReportContext& values);
    ReportContext headerValues() const { return m_header; }
    void setClock(std::function<QDateTime()> clock); // printing time; default: now

    void setDialogs(std::shared_ptr<ReportDialogs> dialogs);
    ReportDialogs& dialogs() const;

    // The definition names for cbbReportNames. None found: the text of "Arq_Rel_Err" with
    // the report code and the searched folder in its two "%s", through MensErro.
    QStringList reportNames() const;
    void setReportName(const QString& name); // empty: none chosen
    QString reportName() const { return m_reportName; }

    void print();
    void preview();
    void saveAs();
    void edit();

Q_SIGNALS:
    // The designer saved definitions: the screen should reread reportNames().
    void reportNamesChanged();

private:
    enum class Action { Print, Preview, SaveAs, Edit };
    void run(Action action);
    // One file per company, each part of the plan through `source` when the definition has
    // one (`whole`: the source's report of the whole plan), all files or none; returns the
    // files written.
    QStringList saveByCompany(const QString& path, const ReportDefinition& definition,
                              const DerivedSource& source, const ClientDataset* whole,
                              const ReportContext& context) const;
    // The plan's data columns for a split: the definition's, else (a definition of a derived
    // source that does not name them) those of the first definition that prints the plan.
    ReportDataColumns planColumns(const ReportDefinition& definition) const;
    QString msg(const QString& key) const;

    QString m_directory;
    QString m_userDirectory;
    QString m_code;
    ReportClassGroups m_classGroups;
    ReportDataColumns m_dataColumns;
    QString m_reportName;
    ClientDataset* m_data = nullptr;
    const TMessages* m_messages = nullptr;
    ReportContext m_header;
    std::function<QDateTime()> m_clock;
    std::shared_ptr<ReportDialogs> m_dialogs;
    QHash<QString, DerivedSource> m_sources;
    QSet<QString> m_emptyPlanSources;
};
