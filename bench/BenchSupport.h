#pragma once

class QTemporaryDir;

#include <netinet/in.h>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// What the end-to-end benchmarks share: child processes with their wall time and peak
// memory, the run of `kivhost batch` as a planner's script starts it, demo databases made
// by `kiv33000-server --gerar-demo`, loopback ports and the settings read from the
// environment.
namespace BenchSupport {

// How a child process ended.
struct ChildResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    double wallMs = 0;  // from just before the fork to its reaping
    double peakMiB = 0; // its own resident set's high-water mark (ru_maxrss, via bench_launch)
    QString log;        // what it wrote on standard output and error, for messages

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
    QString describe() const; // one line for a failure message
};

// A child process of the bench, started with fork and exec so that wait4 yields its own
// rusage. It dies with the bench (parent-death signal) and with this object, so no server
// outlives a failed benchmark.
class ChildProcess
{
public:
    // `environment` as NAME=value lines; standard output and error both go to `logFile`.
    ChildProcess(const QString& program, const QStringList& arguments,
                 const QStringList& environment, const QString& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(QString* error);
    // Waits at most `timeoutMs` for the end; past it the child is killed and reaped.
    ChildResult wait(int timeoutMs);
    bool running() const { return m_pid > 0; }
    void kill(); // SIGKILL and reap, when still running

private:
    QString m_program;
    QStringList m_arguments;
    QStringList m_environment;
    QString m_logFile;
    QString m_peakFile;
    pid_t m_pid = -1;
    int m_pidFd = -1;
    qint64 m_startNs = 0;
};

// Starts, waits with a deadline, reports.
ChildResult runChild(const QString& program, const QStringList& arguments,
                     const QStringList& environment, const QString& logFile, int timeoutMs);

// The directory of the running benchmark: the build's bin directory, which also holds
// kivhost and kiv33000-server.
QString binDir();
QString kivhostPath();
QString serverPath();

// The bench's own environment without display, locale and XDG settings, with `home` as
// HOME and the locale pinned to the planners' (pt_BR, decimal comma).
QStringList childEnvironment(const QString& home);

// One whole `kivhost batch` run in a fresh home under `workDir`, writing plano.pdf and
// dados.json there: `server` selects the server (--banco-servidor FILE, --servidor
// HOST:PORT), then branch 0001, `date` and the PDF, the rest as the screen starts.
struct BatchRun
{
    ChildResult child;
    QString pdfFile;
    QString dataFile;
};
BatchRun runBatch(const QString& workDir, const QStringList& server, const QDate& date,
                  int timeoutMs);

// Writes a demo database of `legs` legs with `kiv33000-server --gerar-demo`.
bool generateDemo(const QString& file, int legs, QString* error);

// A loopback port free at the moment of the call.
// The socket address of 127.0.0.1:port.
sockaddr_in loopback(int port);
int freeLoopbackPort();
// True once 127.0.0.1:port accepts a connection, false when `timeoutMs` passes first.
bool waitForPort(int port, int timeoutMs);

// Settings from the environment, so that development runs on small demos:
//   KIV_BENCH_TRECHOS  demo sizes in legs, comma separated (each bench has its defaults)
//   KIV_BENCH_VEZES    whole runs per measurement (default 3)
//   KIV_BENCH_DATA     reference date DD/MM/YYYY (default: today, the day the demos are made)
//   KIV_BENCH_LIMITE_S deadline of one child process in seconds (default 1800)
QList<int> demoSizes(const QList<int>& defaults);
int runsPerMeasurement();
QDate planDate();
int childTimeoutMs();

} // namespace BenchSupport

// The main of a benchmark that works in a folder of its own: Qt's application, Google
// Benchmark's flags, a temporary folder set in `workDir` while `run` runs, and `run`'s status
// (1 when no folder can be made).
int benchMainInFolder(int argc, char** argv, QTemporaryDir*& workDir, int (*run)());
