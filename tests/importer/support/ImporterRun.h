#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// kiv33000-importar (and kiv33000-server for a new database) as an administrator runs them:
// the real programs beside the test, in the test's locale.
struct ImporterRun
{
    int status = -1;
    QString out;
    QString err;

    static ImporterRun importer(const QStringList& arguments);
    static ImporterRun server(const QStringList& arguments);
    static QString binary();
};

// The rows of every table a caterer's files fill, as sorted text lines per table, read on a
// connection of their own: what "row-identical" compares.
QMap<QString, QStringList> tableRows(const QString& database);

// The small company the tests load: two branches and their stations, two airlines, aircraft,
// classes, a service, a cycle, a flight with its leg, what the leg loads and a forecast. One
// CSV text per table, `;` and a decimal comma.
QMap<QString, QString> companyCsv();

// Writes `files` (table -> CSV text) into `dir` in reverse dependency order of their names,
// so that the importer must order them itself; returns the paths.
QStringList writeFiles(const QString& dir, const QMap<QString, QString>& files);
