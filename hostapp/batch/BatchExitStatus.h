#pragma once

#include <QList>
#include <QString>

#include <exception>

// Exit status of `kivhost batch`; scripts and schedulers test these numbers.
enum class BatchExitStatus {
    Done = 0,      // the action completed (also when it found no record)
    Failure = 1,   // the action was ended by a failure
    Usage = 2,     // a wrong command line
    Cancelled = 3, // the run ended with the silent stop of a cancel
};

// What each status means, in the words of --ajuda and the manual page, in the order of the
// numbers; every status is in it.
struct BatchExitMeaning
{
    BatchExitStatus status;
    QString text; // "ação concluída"
};
const QList<BatchExitMeaning>& batchExitMeanings();

// The status for the failure that ended the action; null means the action completed.
BatchExitStatus exitStatusFor(std::exception_ptr failure);

inline int exitCode(BatchExitStatus status)
{
    return static_cast<int>(status);
}
