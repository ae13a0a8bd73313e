#pragma once

#include <QString>
#include <QVariant>

// The throwaway PostgreSQL cluster that the test suite starts (CTest fixture "postgres").
// It is found through the info file named by KIV_TEST_PG_INFO, which tests/support/test-postgres
// writes; a test registered with the fixture gets that variable from kiv_add_tests.
class TestPostgres
{
public:
    // false: QSKIP(reason) — says what is missing (the package, the fixture, the driver).
    static bool available(QString* reason);
    // A new empty database with a unique name (prefix, process id, counter; safe from many
    // processes and threads at once); its URL postgresql://kiv@127.0.0.1:PORT/<name>. Empty when
    // the cluster is not available or the database could not be made (the reason in the warning
    // log).
    static QString createDatabase(const QString& prefix);
    // The maintenance database's URL.
    static QString adminUrl();
    // Stops / starts the whole cluster, its data kept (restart tests; register those RUN_SERIAL,
    // since every test on the cluster sees the stop).
    static bool stop();
    static bool start();
    // Runs one statement on the database of `url` (one of this cluster's); false with the
    // database's words in `error`.
    static bool exec(const QString& url, const QString& sql, QString* error = nullptr);
    // The first column of the first row of `sql` on that database; invalid on a failure.
    static QVariant value(const QString& url, const QString& sql, QString* error = nullptr);
};
