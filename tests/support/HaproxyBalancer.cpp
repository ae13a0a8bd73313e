#include "HaproxyBalancer.h"

#include "FreePort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString haproxyBinary()
{
    const QString found = QStandardPaths::findExecutable(u"haproxy"_s);
    return found.isEmpty()
               ? QStandardPaths::findExecutable(u"haproxy"_s, {u"/usr/sbin"_s, u"/sbin"_s})
               : found;
}

} // namespace

HaproxyBalancer::HaproxyBalancer() = default;

HaproxyBalancer::~HaproxyBalancer()
{
    stop();
}

bool HaproxyBalancer::available(QString* reason)
{
    if (!haproxyBinary().isEmpty())
        return true;
    if (reason)
        *reason = u"haproxy not installed (Debian package haproxy; scripts/setup installs it)"_s;
    return false;
}

QByteArray HaproxyBalancer::configuration(const QByteArray& guide, int port,
                                          const QList<int>& serverPorts)
{
    static const QRegularExpression bind(u"^(\\s*)bind\\s+\\S+(.*)$"_s);
    static const QRegularExpression server(u"^(\\s*)server\\s+\\S+\\s+\\S+(.*)$"_s);
    QStringList out;
    bool serversWritten = false;
    for (const QString& line : QString::fromUtf8(guide).split(u'\n')) {
        if (const QRegularExpressionMatch m = bind.match(line); m.hasMatch()) {
            out << u"%1bind 127.0.0.1:%2%3"_s.arg(m.captured(1)).arg(port).arg(m.captured(2));
        } else if (const QRegularExpressionMatch m = server.match(line); m.hasMatch()) {
            // The guide's first server line gives the options of every server here.
            if (serversWritten)
                continue;
            for (qsizetype i = 0; i < serverPorts.size(); ++i)
                out << u"%1server kiv%2 127.0.0.1:%3%4"_s.arg(m.captured(1))
                           .arg(i + 1)
                           .arg(serverPorts[i])
                           .arg(m.captured(2));
            serversWritten = true;
        } else if (!line.trimmed().startsWith(u"log "_s)) {
            // No syslog in a test: the log lines go.
            out << line;
        }
    }
    return out.join(u'\n').toUtf8();
}

bool HaproxyBalancer::start(const QList<int>& serverPorts, QString* error)
{
    stop();
    QFile guide(QStringLiteral(KIV_SOURCE_DIR "/docs/deploy/haproxy.cfg"));
    if (!guide.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"cannot read %1"_s.arg(guide.fileName());
        return false;
    }
    m_port = freePort();
    m_statsSocket = m_dir.filePath(u"stats.sock"_s);
    QByteArray config = configuration(guide.readAll(), m_port, serverPorts);
    // The test reads the servers' states from haproxy's own socket.
    const qsizetype global = config.indexOf("\nglobal\n");
    if (global >= 0)
        config.insert(global + 8, "    stats socket " + m_statsSocket.toUtf8() + " level user\n");
    QFile file(m_dir.filePath(u"haproxy.cfg"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        if (error)
            *error = u"cannot write %1"_s.arg(file.fileName());
        return false;
    }
    file.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(m_dir.path());
    // -db: in the foreground, so it ends with this object.
    m_process->start(haproxyBinary(), {u"-db"_s, u"-f"_s, file.fileName()});
    if (!m_process->waitForStarted(10000) || !waitForServersUp(int(serverPorts.size()), 20000)) {
        if (error)
            *error =
                u"haproxy did not come up with %1 servers in service: %2"_s.arg(serverPorts.size())
                    .arg(QString::fromUtf8(m_process->readAll()));
        stop();
        return false;
    }
    return true;
}

void HaproxyBalancer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool HaproxyBalancer::waitForServersUp(int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!m_process || m_process->state() != QProcess::Running)
            return false;
        if (serversUp() == count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

int HaproxyBalancer::serversUp()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray path = m_statsSocket.toLocal8Bit();
    if (fd < 0 || size_t(path.size()) >= sizeof a.sun_path) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::copy(path.begin(), path.end(), a.sun_path);
    QByteArray csv;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::write(fd, "show stat\n", 10) == 10) {
        // haproxy answers and closes the socket.
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            csv.append(buffer, n);
    }
    ::close(fd);
    // CSV: proxy name, server name, ..., the 18th field is the status (UP, DOWN, ...).
    int up = 0;
    for (const QByteArray& line : csv.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() > 17 && fields[0] == "kiv_servers" && fields[1].startsWith("kiv") &&
            fields[17] == "UP")
            ++up;
    }
    return up;
}

QString HaproxyBalancer::address() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}
