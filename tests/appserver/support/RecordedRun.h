#pragma once

#include "BatchProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One plan of `kivhost batch --servidor` against a kiv33000-server of its own, on a demo
// database made for the run alone (so that its work code, and with it every argument, is the
// same from one run to the next), with the server's record of the calls it made: its access
// log (--log-acessos) and every call with its arguments (--registro-chamadas). The server-side
// run itself (CiclosPlano) is kept apart from the calls it makes.
class RecordedRun
{
public:
    // The demo of `legs` legs valid around 6 March 2024, on the test's engine.
    explicit RecordedRun(int legs);

    // Runs the plan of 06/03/2024 with `batchArguments` on a server started with
    // `serverArguments`; false, with the reason, when the server does not come up.
    bool run(const QStringList& serverArguments, const QStringList& batchArguments, QString* error);

    const QString& database() const { return m_database; }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    BatchResult batch;
    QStringList calls;    // "METHOD [arguments]" as the server received them, in order
    QStringList outcomes; // "METHOD ok" / "METHOD erro CODE MESSAGE", from the access log
    QStringList runLines; // the access log's lines of CiclosPlano
    QByteArray dados;     // the --dados file, empty when none was written
    int scratchRows = -1; // RELPLANOVOO after the run

    // The access log's calls of `method` counted.
    int count(const QString& method) const;

private:
    QTemporaryDir m_dir;
    QString m_database;
};
