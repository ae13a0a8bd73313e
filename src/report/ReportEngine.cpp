#include "report/ReportEngine.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "host/TMessages.h"
#include "report/ReportDesignSession.h"
#include "report/ReportDialogs.h"
#include "report/ReportOutput.h"

#include <QDir>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

ReportEngine::ReportEngine(QObject* parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTime(); }),
      m_dialogs(std::make_shared<HeadlessReportDialogs>())
{
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setReportsDirectory(const QString& directory)
{
    m_directory = directory;
}

QString ReportEngine::reportsDirectory() const
{
    return m_directory.isEmpty() ? defaultReportsDirectory() : m_directory;
}

void ReportEngine::setUserReportsDirectory(const QString& directory)
{
    m_userDirectory = directory;
}

QString ReportEngine::userReportsDirectory() const
{
    return m_userDirectory.isEmpty() ? ReportCatalog::defaultUserDirectory() : m_userDirectory;
}

void ReportEngine::setReportCode(const QString& code)
{
    m_code = code;
}

QString ReportEngine::reportCode() const
{
    return m_code;
}

ReportCatalog ReportEngine::catalog() const
{
    ReportCatalog c(reportsDirectory(), m_code, userReportsDirectory());
    c.setClassGroups(m_classGroups);
    c.setDataColumns(m_dataColumns);
    return c;
}

void ReportEngine::setDataSet(ClientDataset* data)
{
    m_data = data;
}

void ReportEngine::setMessages(const TMessages* messages)
{
    m_messages = messages;
}

void ReportEngine::setHeaderValues(const ReportContext& values)
{
    m_header = values;
}

void ReportEngine::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void ReportEngine::setDerivedSource(const QString& name, DerivedSource source, EmptyPlan emptyPlan)
{
    m_emptyPlanSources.remove(name);
    if (source)
        m_sources.insert(name, std::move(source));
    else
        m_sources.remove(name);
    if (source && emptyPlan == EmptyPlan::Reported)
        m_emptyPlanSources.insert(name);
}

void ReportEngine::setDialogs(std::shared_ptr<ReportDialogs> dialogs)
{
    m_dialogs = dialogs ? std::move(dialogs) : std::make_shared<HeadlessReportDialogs>();
}

ReportDialogs& ReportEngine::dialogs() const
{
    return *m_dialogs;
}

QString ReportEngine::msg(const QString& key) const
{
    return m_messages ? m_messages->Msg(key) : key;
}

QStringList ReportEngine::reportNames() const
{
    const ReportCatalog c = catalog();
    const QStringList names = c.names();
    if (names.isEmpty()) {
        // The text carries two "%s": the report code, then the folder searched.
        QString text = msg(u"Arq_Rel_Err"_s);
        const QStringList fills{m_code, QDir::toNativeSeparators(c.folder())};
        for (const QString& fill : fills) {
            const qsizetype at = text.indexOf(u"%s"_s);
            if (at >= 0)
                text.replace(at, 2, fill);
        }
        MensErro(text, true);
    }
    return names;
}

void ReportEngine::setReportName(const QString& name)
{
    m_reportName = name;
}

void ReportEngine::print()
{
    run(Action::Print);
}

void ReportEngine::preview()
{
    run(Action::Preview);
}

void ReportEngine::saveAs()
{
    run(Action::SaveAs);
}

void ReportEngine::edit()
{
    run(Action::Edit);
}

void ReportEngine::run(Action action)
{
    if (m_reportName.trimmed().isEmpty())
        MensErro(msg(u"Erro"_s), true);
    const ReportCatalog c = catalog();
    // Read before the plan is generated: a broken definition should not cost a whole run.
    ReportDefinition definition = c.load(m_reportName);
    const DerivedSource source = m_sources.value(definition.dados);
    if (!definition.dados.isEmpty() && !source)
        throw HostError(
            u"O relatório '%1' usa a fonte de dados '%2', que esta tela não oferece."_s.arg(
                m_reportName, definition.dados));

    // Whatever the handler throws goes on to the caller as it is.
    QVariantList params;
    bool proceed = true;
    if (BeforeGetQueryParams)
        BeforeGetQueryParams(params, proceed);
    if (!proceed)
        return;

    // The designer works on the definition: it opens over an empty plan as well, so a user can
    // lay out a report before there is data for it. The outputs need rows.
    const bool laidOut = m_data && m_data->isActive();
    const bool reportsEmptyPlan = source && m_emptyPlanSources.contains(definition.dados);
    if (!laidOut || (action != Action::Edit && m_data->isEmpty() && !reportsEmptyPlan)) {
        MessageService::current().showInformation(msg(u"Qry_Vaz"_s));
        return;
    }

    // The source runs once per action, before any dialog: its failure leaves no output.
    std::unique_ptr<ClientDataset> derived;
    if (source) {
        derived = source(*m_data);
        if (!derived)
            throw HostError(u"A fonte de dados '%1' não devolveu dados."_s.arg(definition.dados));
        if (action != Action::Edit && (!derived->isActive() || derived->isEmpty())) {
            MessageService::current().showInformation(msg(u"Qry_Vaz"_s));
            return;
        }
    }
    const ClientDataset& printed = derived ? *derived : *m_data;

    ReportContext context = m_header;
    context.printedAt = m_clock();
    const auto written = [&] {
        if (AfterOutput)
            AfterOutput(definition, *m_data);
    };
    switch (action) {
    case Action::Print: {
        const ReportOutput output(definition, printed, context);
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(definition.title);
        if (m_dialogs->setupPrinter(printer)) {
            m_dialogs->print(output, printer);
            written();
        }
        break;
    }
    case Action::Preview:
        m_dialogs->showPreview(ReportOutput(definition, printed, context));
        break;
    case Action::SaveAs: {
        const QString path =
            m_dialogs->askSaveFileName(ReportCatalog::safeFileName(m_reportName) + u".pdf"_s);
        if (!path.isEmpty()) {
            if (m_dialogs->perCompany()) {
                // A report that names no company (a plan without legs, nothing to compare
                // with) has no file to go to.
                if (saveByCompany(path, definition, source, derived.get(), context).isEmpty()) {
                    MessageService::current().showInformation(msg(u"Qry_Vaz"_s));
                    break;
                }
            } else
                ReportOutput(definition, printed, context).writeFile(path);
            written();
        }
        break;
    }
    case Action::Edit: {
        ReportDesignSession session(c, m_reportName, definition, printed, context, *m_dialogs,
                                    m_messages);
        m_dialogs->runDesigner(session);
        if (!session.savedNames().isEmpty()) {
            m_reportName = session.name();
            Q_EMIT reportNamesChanged();
        }
        break;
    }
    }
}

ReportDataColumns ReportEngine::planColumns(const ReportDefinition& definition) const
{
    if (!definition.dataColumns.companyCode.isEmpty())
        return definition.dataColumns;
    const ReportCatalog c = catalog();
    for (const QString& name : c.names()) {
        // A definition that cannot be read says nothing here; it fails when it is chosen.
        try {
            const ReportDefinition plan = c.load(name);
            if (plan.dados.isEmpty() && !plan.dataColumns.companyCode.isEmpty())
                return plan.dataColumns;
        } catch (const HostError&) {
        }
    }
    return definition.dataColumns;
}

QStringList ReportEngine::saveByCompany(const QString& path, const ReportDefinition& definition,
                                        const DerivedSource& source, const ClientDataset* whole,
                                        const ReportContext& context) const
{
    const QList<CompanySplit::Company> chosen =
        ChosenCompanies ? ChosenCompanies() : QList<CompanySplit::Company>();
    // A derived report of the whole plan may name companies the plan no longer has (the
    // changes report's removed legs): they get their file too.
    return CompanySplit(*m_data, context, planColumns(definition))
        .write(
            CompanySplit::withCompanyField(path), chosen,
            [&](const ClientDataset& part, const QString& file, QIODevice& out) {
                // A derived report is made from the company's legs alone.
                std::unique_ptr<ClientDataset> derived = source ? source(part) : nullptr;
                if (source && !derived)
                    throw HostError(
                        u"A fonte de dados '%1' não devolveu dados."_s.arg(definition.dados));
                ReportOutput(definition, derived ? *derived : part, context).write(out, file);
            },
            whole);
}
