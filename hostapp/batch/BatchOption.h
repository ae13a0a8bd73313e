#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct BatchOptions;

// One option of `kivhost batch`: its names, the name of its value, its help and what it
// sets. The table gives the parser its options, the refusals their words, and --ajuda its
// synopsis and lists.
struct BatchOption
{
    // The groups of --ajuda, in their order there.
    enum class Group { Environment, Steps, Output, Other };
    // Sets the option's part of `options` from `value` (a flag has none); false with a
    // one-line `error` for a wrong value.
    using Setter = bool (*)(BatchOptions& options, const QString& option, const QString& value,
                            QString* error);

    QStringList names; // "--servidor"; aliases follow the first name
    QString valueName; // as the list shows it ("HOST:PORTA"); empty: a flag
    // As the synopsis shows the value, when it says more than valueName ("todas|diaria|LISTA").
    QString synopsisValue;
    Group group;
    QString help; // lines joined by '\n'
    Setter set;

    bool takesValue() const { return !valueName.isEmpty(); }
    QString name() const { return names.first(); }
};

// Every option, in the order of the lists of --ajuda.
const QList<BatchOption>& batchOptionTable();
// The option of that name (any of its names, dashes included); null for an unknown one.
const BatchOption* findBatchOption(const QString& name);
// The synopsis of --ajuda: its lines, each option written with its value.
QStringList batchSynopsis();
// The lines of one group in --ajuda (names and value, then the help at one column).
QString batchOptionLines(BatchOption::Group group);
