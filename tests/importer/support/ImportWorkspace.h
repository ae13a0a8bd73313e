#pragma once

#include "ImporterRun.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// The place of one importer test class: a temporary folder for its files, new databases on
// the test's engine each with a name of its own, and a caterer's files loaded into one, as
// kiv33000-server --criar-banco and kiv33000-importar leave them.
class ImportWorkspace
{
public:
    // `stem`: the start of the names of its databases.
    explicit ImportWorkspace(QString stem) : m_stem(std::move(stem)) {}

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // The name of a database not yet made: "<stem><n>" (see newDatabase).
    QString databaseName(const QString& stem);
    // A new folder for files.
    QString folder();
    // A new database with the empty schema; empty when it could not be made.
    QString emptyDatabase();
    // `files` (table -> CSV text, see writeFiles; the small company unless given) imported
    // into a new database; empty when the database could not be made or the import failed.
    QString loadedDatabase(const QMap<QString, QString>& files = companyCsv());

private:
    QTemporaryDir m_dir;
    QString m_stem;
    int m_serial = 0;
};
