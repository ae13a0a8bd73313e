#pragma once

#include <QString>

// The benchmarks' PostgreSQL cluster: tests/support/test-postgres started in a folder of the
// bench with PostgreSQL's own durability (fsync, synchronous_commit and full_page_writes on),
// so that every commit waits for the disk as it does at a site, and stopped with this object.
// KIV_BENCH_PG_RAPIDO=1 starts the test suite's fast cluster instead, for a comparison.
class BenchPostgres
{
public:
    explicit BenchPostgres(const QString& workDir);
    ~BenchPostgres();
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

    // Starts the cluster. False with `reason`; `missing` true when PostgreSQL's server is not
    // installed (the bench then skips its PostgreSQL part), false when it failed to start.
    bool start(QString* reason, bool* missing);
    void stop();
    // "defaults" or "fast (the test suite's)", for the bench's first lines.
    QString settings() const;

    // A new database holding the demo of `legs` legs, made by kiv33000-server --gerar-demo;
    // its URL, or empty with `error`.
    QString demoDatabase(const QString& name, int legs, QString* error);

private:
    bool script(const QString& command, QString* error);

    QString m_workDir;
    QString m_state;
    bool m_fast = false;
    bool m_started = false;
};
