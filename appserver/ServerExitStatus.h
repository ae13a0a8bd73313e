#pragma once

#include <QList>
#include <QString>

// Exit status of kiv33000-server; systemd's unit tells the two failures apart
// (RestartPreventExitStatus=2: a restart cannot mend a configuration).
enum class ServerExitStatus {
    Done = 0,          // ended on request (SIGTERM, SIGINT) or a one-shot command done
    Failure = 1,       // something a later start may not meet: the database unreachable, the
                       // port in use
    Configuration = 2, // a wrong command line or configuration: a missing, empty or foreign
                       // database, a bad token file, TLS files that do not load, a bad value
};

struct ServerExitStatusRow
{
    ServerExitStatus status;
    QString meaning; // as --ajuda and the manual page say it
};

// Every status, in order: --ajuda prints them and the manual page lists the same.
const QList<ServerExitStatusRow>& serverExitStatusTable();

inline int exitCode(ServerExitStatus status)
{
    return static_cast<int>(status);
}
