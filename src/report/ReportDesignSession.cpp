#include "report/ReportDesignSession.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "host/TMessages.h"
#include "report/ReportDialogs.h"

ReportDesignSession::ReportDesignSession(const ReportCatalog& catalog, const QString& name,
                                         ReportDefinition definition, const ClientDataset& data,
                                         ReportContext context, ReportDialogs& dialogs,
                                         const TMessages* messages)
    : m_catalog(catalog), m_name(name), m_definition(std::move(definition)), m_data(data),
      m_context(std::move(context)), m_dialogs(dialogs), m_messages(messages)
{
}

void ReportDesignSession::setDefinition(const ReportDefinition& definition)
{
    if (definition == m_definition)
        return;
    m_definition = definition;
    m_modified = true;
}

QStringList ReportDesignSession::fieldNames() const
{
    QStringList out;
    for (const FieldDef& f : m_data.fieldDefs())
        out << f.name;
    return out;
}

QList<ReportClassGroup> ReportDesignSession::classGroups() const
{
    return ReportRows::findClassGroups(m_definition, m_data);
}

ReportOutput ReportDesignSession::preview() const
{
    return ReportOutput(m_definition, m_data, m_context);
}

void ReportDesignSession::save()
{
    m_name = m_catalog.save(m_name, m_definition);
    m_modified = false;
    if (!m_saved.contains(m_name))
        m_saved << m_name;
}

bool ReportDesignSession::canRestore() const
{
    return m_catalog.hasUserCopy(m_name) && m_catalog.hasSharedCopy(m_name);
}

bool ReportDesignSession::restoreDefault()
{
    if (!canRestore())
        return false;
    // Read first: a broken shared definition leaves the user's copy in place.
    ReportCatalog sharedOnly(m_catalog.reportsDirectory(), m_catalog.reportCode(), QString());
    sharedOnly.setClassGroups(m_catalog.classGroups());
    sharedOnly.setDataColumns(m_catalog.dataColumns());
    ReportDefinition shared = sharedOnly.load(m_name);
    m_catalog.removeUserCopy(m_name);
    m_definition = std::move(shared);
    m_modified = false;
    if (!m_saved.contains(m_name))
        m_saved << m_name;
    return true;
}

bool ReportDesignSession::createNew()
{
    const std::optional<QString> title = m_dialogs.askTitle(
        msg(QStringLiteral("NovoCaption")), msg(QStringLiteral("NovoPrompt")), m_definition.title);
    if (!title || title->trimmed().isEmpty())
        return false;
    ReportDefinition made = m_definition;
    made.title = title->trimmed();
    // The title is the user's; only its safe form becomes the file name. An existing
    // definition is never overwritten by a new one.
    if (m_catalog.contains(made.title))
        throw HostError(QStringLiteral("Já existe um relatório com o nome '%1'.")
                            .arg(ReportCatalog::safeFileName(made.title)));
    const QString name = m_catalog.save(made.title, made);
    m_name = name;
    m_definition = made;
    m_modified = false;
    if (!m_saved.contains(name))
        m_saved << name;
    return true;
}

QString ReportDesignSession::msg(const QString& key) const
{
    return m_messages ? m_messages->Msg(key) : key;
}
