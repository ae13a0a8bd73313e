#pragma once

#include <QString>

// Looks at a SQLite database file before a call writes to it. In WAL mode a write goes to the
// -wal file and the pages the connection holds, so a database file overwritten with garbage or
// made read-only (chmod, or chattr +i as root) under the running server would take the write
// without a word, and lose it at the next checkpoint. A few system calls per writing call.
class DatabaseFileCheck
{
public:
    // Throws HostError saying what is wrong when `file` no longer starts as a SQLite database
    // or can no longer be written.
    static void beforeWriting(const QString& file);
};
