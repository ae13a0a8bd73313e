#include "BatchProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

QString kivhostProgram()
{
    return QStringLiteral(KIVHOST_PATH);
}

QProcessEnvironment batchEnvironment(const QString& home, const QString& locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A machine without a display, and a user who never ran the program.
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s,
                                u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                u"LANG"_s, u"LANGUAGE"_s, u"LC_NUMERIC"_s, u"LC_TIME"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_RUNTIME_DIR"_s, home);
    env.insert(u"XDG_CONFIG_DIRS"_s, home + u"/etc-xdg"_s);
    const QString name = locale.isEmpty() ? testLocale() : locale;
    requireLocale(name);
    env.insert(u"LC_ALL"_s, name);
    return env;
}

BatchResult runBatch(const QStringList& arguments, const QString& locale,
                     const QByteArray& settings, const QByteArray& systemSettings)
{
    QTemporaryDir home;
    const auto write = [&home](const QString& folder, const QByteArray& content) {
        if (content.isEmpty())
            return;
        QDir(home.path()).mkpath(folder);
        QFile ini(home.filePath(folder + u"/kivhost.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(content);
    };
    write(u".config/Kiv"_s, settings);
    write(u"etc-xdg/Kiv"_s, systemSettings);
    return runBatchIn(home.path(), arguments, locale);
}

BatchResult runBatchIn(const QString& home, const QStringList& arguments, const QString& locale)
{
    const QProcessEnvironment env = batchEnvironment(home, locale);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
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
    result.stderrLines =
        errorLines(process.readAllStandardError(), &result.planSource, &result.planCount);
    result.stdoutText = process.readAllStandardOutput();
    result.demoExists = QFile::exists(home + u"/.local/share/Kiv/kivhost/kiv33000-demo.sqlite"_s);
    return result;
}

QStringList errorLines(const QByteArray& standardError, QString* planSource, QString* planCount)
{
    QStringList lines =
        QString::fromUtf8(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QStringList sources = {u"aviso: plano do servidor "_s, u"aviso: plano do banco "_s,
                                        u"aviso: banco de demonstração em "_s};
    for (const QString& start : sources)
        if (!lines.isEmpty() && lines.first().startsWith(start)) {
            const QString first = lines.takeFirst();
            if (planSource)
                *planSource = first;
        }
    static const QRegularExpression count(u"^aviso: \\d+ trechos, \\d+ linhas$"_s);
    if (!lines.isEmpty() && count.match(lines.last()).hasMatch()) {
        const QString last = lines.takeLast();
        if (planCount)
            *planCount = last;
    }
    return lines;
}

// The first Python that has openpyxl (Debian's python3-openpyxl serves /usr/bin/python3,
// which another python3 on the PATH may hide); empty when there is none.
QString openpyxlPython()
{
    for (const QString& candidate : {u"python3"_s, u"/usr/bin/python3"_s}) {
        QProcess p;
        p.start(candidate, {u"-c"_s, u"import openpyxl"_s});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}
