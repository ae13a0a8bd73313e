#pragma once

#include "ServerProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// `kivhost batch --servidor` planning 06/03/2024 for branch 0001 on a large demo (1500 legs,
// on the test's engine) through a kiv33000-server with its access log, over yesterday's plan
// file ("plano de ontem"), caught some leg-days into the server-side run and far from its end:
// where a test breaks the server or its database under the run and checks what the planner
// is left with.
class StreamingRun
{
public:
    // Makes the database `stem`, starts the server and the run, and returns once the server
    // has served 20 leg-days (or a minute has gone by); false, with the reason, when the
    // database, the server or the run did not come up.
    bool start(const QString& stem, QString* error);

    ServerProcess& server() { return m_server; }
    QProcess& batch() { return m_batch; }
    // The server's access log so far.
    QByteArray log() const;
    // The plan file as the run left it.
    QByteArray plan() const;

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_plan;
    ServerProcess m_server;
    QTemporaryDir m_home;
    QProcess m_batch;
};
