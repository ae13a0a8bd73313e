#pragma once

#include <QString>

// What a PostgreSQL database allows this server, read at start: max_connections less the
// slots kept for administrators (superuser_reserved_connections, and reserved_connections
// where the version has it) and the connections other programs already hold. Several servers
// on one database each read it so; those started later see the first ones' connections.
struct DatabaseAllowance
{
    int maxConnections = 0;
    int reserved = 0;
    int alreadyOpen = 0; // other sessions, this one not counted
    int connections = 0; // what this server uses at most: the free slots, within its workers

    // Reads it through the calling thread's connection to `name`; throws DBEngineError.
    static DatabaseAllowance read(const QString& name, int workers);
    // The start line that says so.
    QString line(int workers) const;
};
