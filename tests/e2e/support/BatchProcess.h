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
    // The run's first line, saying where the plan comes from ("aviso: plano do servidor ...",
    // "aviso: plano do banco ...", "aviso: banco de demonstração em ..."); it is not among
    // stderrLines, which hold the rest.
    QString planSource;
    // The last line of a run that generated a plan: its legs and rows ("aviso: 302 trechos,
    // 550 linhas"); not among stderrLines either.
    QString planCount;
    QStringList stderrLines;
    bool demoExists = false; // the user's demo database is there after the run
    QByteArray stdoutText;
};

// The kivhost program under test.
QString kivhostProgram();

// The environment of such a run, with `home` as its home directory and the machine's
// settings folder (XDG_CONFIG_DIRS) `home`/etc-xdg; a locale the machine lacks ends the test
// program (see requireLocale).
QProcessEnvironment batchEnvironment(const QString& home, const QString& locale);

// A run in `home`, kept by the caller (a second run finds what the first left there). Without
// a locale the run takes the test's own (testLocale()).
BatchResult runBatchIn(const QString& home, const QStringList& arguments,
                       const QString& locale = QString());

// A run in a fresh home of its own, in the test's locale unless one is named. `settings`, when
// given, is the content of the user's settings file in that home (~/.config/Kiv/kivhost.ini),
// `systemSettings` that of the machine's (Kiv/kivhost.ini in the XDG_CONFIG_DIRS folder), as an
// administrator writes it.
BatchResult runBatch(const QStringList& arguments, const QString& locale = QString(),
                     const QByteArray& settings = QByteArray(),
                     const QByteArray& systemSettings = QByteArray());

// The lines a run printed on standard error, without its first one saying where the plan
// comes from (given in `planSource` when asked for) and its last one counting the plan's legs
// and rows (given in `planCount`).
QStringList errorLines(const QByteArray& standardError, QString* planSource = nullptr,
                       QString* planCount = nullptr);

// The first Python that has openpyxl, to read a written workbook back (Debian's
// python3-openpyxl serves /usr/bin/python3, which another python3 on the PATH may hide);
// empty when there is none.
QString openpyxlPython();
