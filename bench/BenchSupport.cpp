#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace BenchSupport {

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString readLog(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = in.size();
    if (size > 4000)
        in.seek(size - 4000); // the end says why it stopped
    return QString::fromUtf8(in.readAll()).trimmed();
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

QString ChildResult::describe() const
{
    if (!started)
        return u"did not start: "_s + log;
    if (timedOut)
        return u"killed after its deadline (%1 ms); last output: %2"_s.arg(wallMs, 0, 'f', 0)
            .arg(log);
    if (signal != 0)
        return u"ended by signal %1; last output: %2"_s.arg(signal).arg(log);
    return u"exit status %1; last output: %2"_s.arg(exitCode).arg(log);
}

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QStringList& environment, const QString& logFile)
    : m_program(program), m_arguments(arguments), m_environment(environment), m_logFile(logFile),
      m_peakFile(logFile + u".peak"_s)
{
}

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(QString* error)
{
    // Everything the child needs is made before the fork: after it, in a threaded process,
    // the child may only make async-signal-safe calls.
    // Through the launcher, which writes the program's own peak memory to m_peakFile.
    std::vector<QByteArray> argBytes{QFile::encodeName(binDir() + u"/bench_launch"_s),
                                     QFile::encodeName(m_peakFile), QFile::encodeName(m_program)};
    QFile::remove(m_peakFile);
    for (const QString& a : std::as_const(m_arguments))
        argBytes.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envBytes;
    for (const QString& e : std::as_const(m_environment))
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray log = QFile::encodeName(m_logFile);
    const pid_t parent = getpid();

    m_startNs = nowNs();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = u"fork: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(126);
        const int out = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
        syscall(SYS_close_range, 3U, ~0U, 0U); // no socket or database of the bench leaks in
#endif
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    m_pid = pid;
    m_pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    return true;
}

ChildResult ChildProcess::wait(int timeoutMs)
{
    ChildResult result;
    if (m_pid <= 0) {
        result.log = u"no process"_s;
        return result;
    }
    result.started = true;
    const qint64 deadline = m_startNs + qint64(timeoutMs) * 1000000;
    int status = 0;
    rusage usage{};
    pid_t reaped = 0;
    while (reaped == 0) {
        const qint64 left = deadline - nowNs();
        if (left <= 0) {
            ::kill(m_pid, SIGKILL);
            result.timedOut = true;
            reaped = wait4(m_pid, &status, 0, &usage);
            break;
        }
        if (m_pidFd >= 0) {
            // The pidfd becomes readable when the child ends: its end is seen at once.
            pollfd p{m_pidFd, POLLIN, 0};
            poll(&p, 1, int(std::min<qint64>(left / 1000000 + 1, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reaped = wait4(m_pid, &status, WNOHANG, &usage);
        if (reaped < 0 && errno == EINTR)
            reaped = 0;
    }
    result.wallMs = double(nowNs() - m_startNs) / 1e6;
    if (m_pidFd >= 0)
        close(m_pidFd);
    m_pidFd = -1;
    m_pid = -1;
    if (reaped < 0) {
        result.log = u"wait4: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)));
        return result;
    }
    // The program's own high-water mark, as the launcher measured it (KiB on Linux).
    QFile peak(m_peakFile);
    if (peak.open(QIODevice::ReadOnly))
        result.peakMiB = peak.readAll().trimmed().toDouble() / 1024.0;
    Q_UNUSED(usage);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    if (result.exitCode == 127)
        result.log = u"could not execute %1"_s.arg(m_program);
    else
        result.log = readLog(m_logFile);
    return result;
}

void ChildProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    if (m_pidFd >= 0)
        close(m_pidFd);
    m_pidFd = -1;
    m_pid = -1;
}

ChildResult runChild(const QString& program, const QStringList& arguments,
                     const QStringList& environment, const QString& logFile, int timeoutMs)
{
    ChildProcess child(program, arguments, environment, logFile);
    QString error;
    if (!child.start(&error)) {
        ChildResult failed;
        failed.log = error;
        return failed;
    }
    return child.wait(timeoutMs);
}

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString kivhostPath()
{
    return binDir() + u"/kivhost"_s;
}

QString serverPath()
{
    return binDir() + u"/kiv33000-server"_s;
}

QStringList childEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A machine without a display, and a user who never ran the program.
    for (const QString& name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s,
          u"XDG_CACHE_HOME"_s, u"LANG"_s, u"LANGUAGE"_s, u"LC_NUMERIC"_s, u"LC_TIME"_s})
        env.remove(name);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_RUNTIME_DIR"_s, home);
    env.insert(u"LC_ALL"_s, u"pt_BR.UTF-8"_s);
    return env.toStringList();
}

BatchRun runBatch(const QString& workDir, const QStringList& server, const QDate& date,
                  int timeoutMs)
{
    BatchRun run;
    QTemporaryDir home(workDir + u"/home-XXXXXX"_s);
    run.pdfFile = workDir + u"/plano.pdf"_s;
    run.dataFile = workDir + u"/dados.json"_s;
    QFile::remove(run.pdfFile);
    QFile::remove(run.dataFile);
    const QStringList arguments =
        QStringList{u"batch"_s} + server +
        QStringList{u"--filial"_s, u"0001"_s,   u"--data"_s,  date.toString(u"dd/MM/yyyy"_s),
                    u"--saida"_s,  run.pdfFile, u"--dados"_s, run.dataFile};
    run.child = runChild(kivhostPath(), arguments, childEnvironment(home.path()),
                         workDir + u"/kivhost.log"_s, timeoutMs);
    return run;
}

bool generateDemo(const QString& file, int legs, QString* error)
{
    const QString log = file + u".log"_s;
    const ChildResult r =
        runChild(serverPath(), {u"--gerar-demo"_s, file, u"--trechos"_s, QString::number(legs)},
                 childEnvironment(QFileInfo(file).absolutePath()), log, childTimeoutMs());
    if (!r.succeeded()) {
        *error = u"kiv33000-server --gerar-demo %1 --trechos %2: %3"_s.arg(file).arg(legs).arg(
            r.describe());
        return false;
    }
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

bool waitForPort(int port, int timeoutMs)
{
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1000000;
    while (nowNs() < deadline) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        const sockaddr_in address = loopback(port);
        const bool up =
            ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(s);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

QList<int> demoSizes(const QList<int>& defaults)
{
    const QString text = qEnvironmentVariable("KIV_BENCH_TRECHOS");
    if (text.trimmed().isEmpty())
        return defaults;
    QList<int> sizes;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int legs = part.trimmed().toInt(&ok);
        if (ok && legs > 0 && !sizes.contains(legs))
            sizes.append(legs);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes.isEmpty() ? defaults : sizes;
}

int runsPerMeasurement()
{
    return envInt("KIV_BENCH_VEZES", 3);
}

QDate planDate()
{
    const QDate given = QDate::fromString(qEnvironmentVariable("KIV_BENCH_DATA"), u"dd/MM/yyyy"_s);
    return given.isValid() ? given : QDate::currentDate();
}

int childTimeoutMs()
{
    return envInt("KIV_BENCH_LIMITE_S", 1800) * 1000;
}

} // namespace BenchSupport

int benchMainInFolder(int argc, char** argv, QTemporaryDir*& workDir, int (*run)())
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    workDir = &dir;
    const int status = run();
    workDir = nullptr;
    benchmark::Shutdown();
    return status;
}
