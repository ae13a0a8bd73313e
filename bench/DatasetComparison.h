#pragma once

#include <QByteArray>
#include <QString>

// Tells where two work report datasets in the JSON of `kivhost batch --dados` part: the
// columns by name and order, then the rows in order, each first by its key (the leg and day
// it stands for), then field by field.
class DatasetComparison
{
public:
    // The first difference, in one line naming the row and the field; empty when equal.
    // `leftName` and `rightName` name the two sides in the message.
    static QString firstDifference(const QByteArray& left, const QByteArray& right,
                                   const QString& leftName, const QString& rightName);
};
