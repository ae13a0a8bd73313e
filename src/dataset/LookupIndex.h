#pragma once

#include "dataset/RecordTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

// A lookup index of a client dataset: from the case-folded text of some key fields to the
// records that hold it. Keys are nearly always unique (the work report's four key fields),
// so the first record of a key sits in the hash itself and only further ones go to a side
// table: a lookup costs one probe and no extra indirection.
class LookupIndex
{
public:
    QStringList names;  // the fields as asked
    QList<int> columns; // resolved, ascending

    using Holders = QVarLengthArray<RecordNode*, 4>;

    void clear();
    void reserve(int size) { m_first.reserve(size); }
    void add(const QString& key, RecordNode* node);
    void remove(const QString& key, RecordNode* node);
    // The records holding `key`, in no particular order.
    Holders find(const QString& key) const;

private:
    QHash<QString, RecordNode*> m_first;
    QHash<QString, QList<RecordNode*>> m_more;
};
