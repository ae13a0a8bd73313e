#pragma once

// The process's limit of open files, sized for the connections the server may hold: each
// connection, each worker's database connection and the program's own files need a descriptor.
class FileLimit
{
public:
    // The connections the server may keep open, `wanted` at most: the soft limit (1024 by
    // default) is raised towards the hard one when they could exceed it, and the number
    // lowered when they still could.
    static int connectionsWithin(int wanted, int workers);
};
