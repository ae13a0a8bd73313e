#pragma once

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "dataset/DatasetFilter.h"
#include "dataset/LookupIndex.h"
#include "dataset/RecordTree.h"

#include <QHash>
#include <QList>
#include <vector>

// The inner state of a ClientDataset: field definitions, the records in their order, the
// current record and edit buffer, the filter, the ordering index and the lookup indexes.
// The ClientDataset facade checks its arguments and sends the notices; the store keeps the
// records and their indexes consistent.
class ClientDatasetStore
{
public:
    explicit ClientDatasetStore(ClientDataset* owner, const QString& datasetName);

    // --- Errors ---
    HostError fieldNotFound(const QString& field) const;
    HostError closedError() const;
    void checkActive() const;

    // --- Fields ---
    int columnOf(const QString& field) const; // fails naming the field
    void setDefs(const QList<FieldDef>& defs, bool persistent);
    static void checkDuplicates(const QList<FieldDef>& defs);

    // --- Records ---
    void dropRecords();                                 // every record and every index entry
    void adoptRecords(const QList<RecordNode*>& nodes); // replaces the content, in this order
    RecordNode* rowNode(int row) const;                 // visible row, using the walk cache
    void invalidateCache()
    {
        m_cacheNode = nullptr;
        m_cacheRow = -1;
    }

    // --- Filter, order, lookup ---
    bool filterOn() const { return filtered && !filter.isEmpty(); }
    bool passes(const RecordNode* node) const
    {
        return !filterOn() || filter.matches(node->values);
    }
    void resolveFilter(); // when it is on; fails naming a missing field
    void applyVisibility();
    QList<int> resolveColumns(const QStringList& fields) const;
    void resolveOrder();
    void sortRecords();
    bool inOrder(const RecordNode* node) const;
    int orderCompare(const RecordNode* a, const RecordNode* b) const;
    void resolveLookups();
    QString lookupKey(const QList<int>& columns, const QVariantList& values) const;
    void indexAdd(RecordNode* node);
    void rebuildLookups();
    const LookupIndex* lookupFor(const QList<int>& columns) const; // same set of fields
    RecordNode* locateNode(const QList<int>& columns, const QVariantList& typedValues,
                           bool caseInsensitive) const;

    // --- Editing ---
    QVariant openValue(int column) const; // the open record's value, changes included
    void setOpenValue(int column, const QVariant& value);
    void checkBrowseMode(); // posts an open record, as moving away from it does
    void standOnFirst();    // the first visible record becomes current, without notices
    void post();
    void cancel();
    void placeAfterLeaving(RecordNode* node);

    // --- Notices ---
    void notifyReset();
    void notifyRow(const RecordNode* node);
    void notifyCurrent();

    ClientDataset* q;
    QString name;
    QList<FieldDef> defs;
    bool persistent = false;           // defs set by the program, not taken from a packet
    QHash<QString, int> columnsByName; // case-folded name -> column
    // The names as defined: callers nearly always spell a field as it was defined, and this
    // spares the case folding (an allocation) on every access.
    QHash<QString, int> columnsByExactName;
    QList<int> requiredColumns;

    bool active = false;
    ClientDataset::State state = ClientDataset::State::Inactive;
    RecordTree tree;
    RecordNode* current = nullptr;
    bool bof = true;
    bool eof = true;

    QVariantList buffer;                     // the new record while inserting
    QList<std::pair<int, QVariant>> changes; // the changed fields while editing
    RecordNode* insertBefore = nullptr;      // target of an insert; null appends at the end

    QString filterText;
    DatasetFilter filter;
    bool filtered = false;

    QStringList orderNames;
    QList<int> orderColumns;

    std::vector<LookupIndex> lookups;

    int disabled = 0;
    QHash<QString, ClientDataset::GetTextHandler> textHandlers; // case-folded field name

private:
    mutable RecordNode* m_cacheNode = nullptr;
    mutable int m_cacheRow = -1;
};
