#include "BatchProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

BatchResult runBatch(const QStringList& arguments, const QString& locale,
                     const QByteArray& settings)
{
    QTemporaryDir home;
    if (!settings.isEmpty()) {
        QDir(home.path()).mkpath(u".config/Kiv"_s);
        QFile ini(home.filePath(u".config/Kiv/kivhost.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(settings);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A machine without a display, and a user who never ran the program.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s,
                                u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                u"LANG"_s, u"LANGUAGE"_s, u"LC_NUMERIC"_s, u"LC_TIME"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    env.insert(u"LC_ALL"_s, locale);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(KIVHOST_PATH), QStringList{u"batch"_s} + arguments);
    BatchResult result;
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.crashed = true;
        return result;
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        result.stderrLines << line;
    result.stdoutText = process.readAllStandardOutput();
    return result;
}

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start(const QString& databaseFile, QString* error)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0: the server takes a free loopback port and says which on its first line.
    m_process->start(QStringLiteral(SERVER_PATH), {u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s,
                                                   u"0"_s, u"--banco"_s, databaseFile});
    if (!m_process->waitForStarted(10000)) {
        *error = m_process->errorString();
        return false;
    }
    static const QRegularExpression listening(u"escutando em 127\\.0\\.0\\.1:(\\d+)"_s);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (!m_process->waitForReadyRead(500) && m_process->state() != QProcess::Running)
            break;
        out += m_process->readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    *error = u"o servidor não começou a escutar: %1 %2"_s.arg(
        QString::fromUtf8(out), QString::fromUtf8(m_process->readAllStandardError()));
    stop();
    return false;
}

void ServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate(); // SIGTERM: the server's clean shutdown
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    m_process.reset();
}

QString ServerProcess::address() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}
