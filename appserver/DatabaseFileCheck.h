#pragma once

#include <QSqlDatabase>

// Looks at a SQLite database file before a call writes to it. In WAL mode a write goes to the
// -wal file and the pages the connection holds, so a database file overwritten with garbage or
// made read-only (chmod, or chattr +i as root) under the running server would take the write
// without a word, and lose it at the next checkpoint. A few system calls per writing call.
//
// The file is never opened a second time: on Linux, closing any descriptor of a file drops
// every POSIX lock the process holds on it, SQLite's own included, and the next writer of
// another process (a backup, the sqlite3 shell, a second server) would then overwrite pages
// under this server's transaction.
class DatabaseFileCheck
{
public:
    // Throws HostError saying what is wrong when the file of `db` (an open SQLite
    // connection) no longer starts as a SQLite database or can no longer be written.
    static void beforeWriting(const QSqlDatabase& db);
};
