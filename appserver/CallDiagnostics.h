#pragma once

#include <QString>
#include <QVariantList>

// Diagnostics of the server's calls, for tests and for an operator chasing a fault: a chosen
// call made to fail (--falhar-chamada METODO:N, the N-th call of METODO since the start fails
// with -32000), and a record of every call with its arguments (--registro-chamadas ARQUIVO,
// one JSON line per call) that the access log never holds. Both off unless the program's
// command line sets them; every transport's call passes through before it runs.
class CallDiagnostics
{
public:
    // "METODO:N"; false (nothing armed) when the text is no such pair.
    static bool armFailure(const QString& methodAndCall);
    // Opens (appends to) the record; false when the file cannot be written.
    static bool recordTo(const QString& file);

    // Before `method` runs with `params`: recorded, and the armed failure thrown when due
    // (RemoteError -32000).
    static void beforeCall(const QString& method, const QVariantList& params);
};
