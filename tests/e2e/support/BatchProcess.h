#pragma once

#include "ServerProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of `kivhost batch` as a scheduler starts it: its own fresh, empty home directory,
// no display variables, a given locale; what it printed and how it ended.
struct BatchResult
{
    int exitCode = -1;
    bool crashed = false;
    QStringList stderrLines;
    QByteArray stdoutText;
};

// The kivhost program under test.
QString kivhostProgram();

// The environment of such a run, with `home` as its home directory.
QProcessEnvironment batchEnvironment(const QString& home, const QString& locale);

// `settings`, when given, is the content of the host's settings file in that home.
BatchResult runBatch(const QStringList& arguments,
                     const QString& locale = QStringLiteral("C.UTF-8"),
                     const QByteArray& settings = QByteArray());
