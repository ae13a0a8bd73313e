#pragma once

#include "ServerProcess.h"
#include "TestLocale.h"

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

// The environment of such a run, with `home` as its home directory; a locale the machine
// lacks ends the test program (see requireLocale).
QProcessEnvironment batchEnvironment(const QString& home, const QString& locale);

// Without a locale the run takes the test's own (testLocale()); `settings`, when given, is
// the content of the host's settings file in that home.
BatchResult runBatch(const QStringList& arguments, const QString& locale = QString(),
                     const QByteArray& settings = QByteArray());
