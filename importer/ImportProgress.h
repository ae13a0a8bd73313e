#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// How far an import has come, on standard error: a bar redrawn in place on a terminal, a line
// every few seconds otherwise (a log, a pipe), so a long import is visibly alive without
// filling a log with bars.
class ImportProgress
{
public:
    explicit ImportProgress(FILE* to = stderr);
    ~ImportProgress();

    // `what` (a file, a step) has come `done` of `total` (bytes); total 0: unknown.
    void update(const QString& what, qint64 done, qint64 total);
    // A step without a measure ("conferindo", "gravando").
    void step(const QString& what);
    // Ends the bar's line, if one is drawn.
    void finish();

    static constexpr int lineSeconds = 5;

private:
    void write(const QString& text);

    FILE* m_to;
    bool m_terminal;
    bool m_barShown = false;
    bool m_lineShown = false;
    QElapsedTimer m_sinceLine;
    QElapsedTimer m_sinceBar;
    QString m_lastWhat;
};
