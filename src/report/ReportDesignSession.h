#pragma once

#include "report/ReportCatalog.h"
#include "report/ReportContext.h"
#include "report/ReportDefinition.h"
#include "report/ReportOutput.h"
#include "report/ReportRows.h"

#include <QString>
#include <QStringList>

class ClientDataset;
class ReportDialogs;
class TMessages;

// What the designer works on: one definition of the catalog over the current data. The
// designer dialog edits definition() through setDefinition(), shows preview() live, and
// calls save(), createNew() and restoreDefault(). No widgets here.
class ReportDesignSession
{
public:
    ReportDesignSession(const ReportCatalog& catalog, const QString& name,
                        ReportDefinition definition, const ClientDataset& data,
                        ReportContext context, ReportDialogs& dialogs, const TMessages* messages);

    QString name() const { return m_name; }
    const ReportDefinition& definition() const { return m_definition; }
    void setDefinition(const ReportDefinition& definition);
    bool modified() const { return m_modified; }
    const ClientDataset& data() const { return m_data; }
    const ReportCatalog& catalog() const { return m_catalog; }

    QStringList fieldNames() const;              // the dataset's fields, in its order
    QList<ReportClassGroup> classGroups() const; // the class groups found in the dataset
    ReportOutput preview() const;                // the current definition over the data

    void save(); // writes the user's copy of the definition under name()
    // "Restaurar padrão": drops the user's copy of name(), and the shared definition becomes
    // the session's again. Only when both exist (canRestore); false otherwise.
    bool canRestore() const;
    bool restoreDefault();
    // "New": asks the title (caption "NovoCaption", prompt "NovoPrompt"); a definition made
    // from the current one with that title is saved under the title's safe name and becomes
    // the session's. False when the user cancels or gives a blank title.
    bool createNew();
    // Names saved or restored during the session (the caller refreshes its list when not empty).
    const QStringList& savedNames() const { return m_saved; }

private:
    QString msg(const QString& key) const;

    ReportCatalog m_catalog;
    QString m_name;
    ReportDefinition m_definition;
    const ClientDataset& m_data;
    ReportContext m_context;
    ReportDialogs& m_dialogs;
    const TMessages* m_messages;
    bool m_modified = false;
    QStringList m_saved;
};
