/*
 * Keeps a dataset's records in order, together with their filter, lookup indexes, current record
 * and pending edits. The filter, ordering and lookups work by column number, so after setDefs they
 * must be resolved again before adoptRecords loads the nodes, sorts them, marks which are visible
 * and fills the indexes. Edits wait in a buffer or a change list until post writes them to the
 * tree, moves index entries and position, and sends the notices. Any step that alters order or
 * visibility must also drop the cached row that rowNode steps from.
 */
#include "dataset/ClientDatasetStore.h"

#include "base/HostError.h"
#include "dataset/FieldValue.h"

#include <QMetaMethod>
#include <QSet>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

ClientDatasetStore::ClientDatasetStore(ClientDataset* owner, const QString& datasetName)
    : q(owner), name(datasetName)
{
}

HostError ClientDatasetStore::fieldNotFound(const QString& field) const
{
    return HostError(u"Campo '%1' não encontrado."_s.arg(field));
}

HostError ClientDatasetStore::closedError() const
{
    return HostError(u"Conjunto de dados '%1' fechado."_s.arg(name));
}

void ClientDatasetStore::checkActive() const
{
    if (!active)
        throw closedError();
}

// The exact spelling is tried first; only a miss pays for the case folding, so 'NOME' still finds
// a field defined as 'Nome'.
int ClientDatasetStore::columnOf(const QString& field) const
{
    const auto exact = columnsByExactName.constFind(field);
    if (exact != columnsByExactName.constEnd())
        return exact.value();
    const auto it = columnsByName.constFind(field.toCaseFolded());
    if (it == columnsByName.constEnd())
        throw fieldNotFound(field);
    return it.value();
}

// Names are compared case-folded because columnsByName holds one column per folded name: 'Nome'
// and 'NOME' would otherwise share an entry and hide one of the two columns.
void ClientDatasetStore::checkDuplicates(const QList<FieldDef>& defs)
{
    QSet<QString> seen;
    for (const FieldDef& def : defs) {
        const QString key = def.name.toCaseFolded();
        if (seen.contains(key))
            throw HostError(u"Nome de campo duplicado: '%1'."_s.arg(def.name));
        seen.insert(key);
    }
}

void ClientDatasetStore::setDefs(const QList<FieldDef>& newDefs, bool isPersistent)
{
    // Checked before anything is assigned, so a duplicate name throws with the previous
    // definitions and name maps still whole.
    checkDuplicates(newDefs);
    defs = newDefs;
    persistent = isPersistent;
    columnsByName.clear();
    columnsByExactName.clear();
    requiredColumns.clear();
    for (int i = 0; i < defs.size(); ++i) {
        columnsByName.insert(defs.at(i).name.toCaseFolded(), i);
        columnsByExactName.insert(defs.at(i).name, i);
        if (defs.at(i).required)
            requiredColumns.append(i);
    }
}

void ClientDatasetStore::dropRecords()
{
    tree.clear();
    for (LookupIndex& index : lookups)
        index.clear();
    // The position must not outlive the nodes the tree has just given up; with no records, both
    // ends are reached at once.
    current = nullptr;
    bof = eof = true;
    invalidateCache();
}

// Sorting comes before the visibility pass and the index rebuild. The position is left empty, with
// current null, until a caller chooses one, for example through standOnFirst.
void ClientDatasetStore::adoptRecords(const QList<RecordNode*>& nodes)
{
    dropRecords();
    tree.rebuild(nodes);
    if (!orderColumns.isEmpty())
        sortRecords();
    applyVisibility();
    rebuildLookups();
}

RecordNode* ClientDatasetStore::rowNode(int row) const
{
    if (row < 0 || row >= tree.visibleSize())
        return nullptr;
    // Models and the report engine walk rows in order: step from the last row asked.
    RecordNode* node = nullptr;
    // With row 4 cached, asking for row 5 takes one step forward and row 3 one step back; a jump
    // to row 9 searches the tree from its root.
    if (m_cacheNode && row == m_cacheRow)
        node = m_cacheNode;
    else if (m_cacheNode && row == m_cacheRow + 1)
        node = tree.nextVisible(m_cacheNode);
    else if (m_cacheNode && row == m_cacheRow - 1)
        node = tree.priorVisible(m_cacheNode);
    else
        node = tree.visibleAt(row);
    m_cacheNode = node;
    // A failed step also resets the row number, so the node and its number stay a matching pair.
    m_cacheRow = node ? row : -1;
    return node;
}

void ClientDatasetStore::resolveFilter()
{
    if (!filterOn())
        return;
    // Matching goes by column number, so this has to run before applyVisibility whenever the
    // filter or the definitions have changed. An unknown field throws.
    filter.resolve([this](const QString& field) { return columnOf(field); });
}

void ClientDatasetStore::applyVisibility()
{
    invalidateCache();
    const bool on = filterOn();
    // The flags are written directly and the tree's counts are renewed once at the end, instead of
    // once per record. Until recount runs, visible row numbers can't be relied on.
    for (RecordNode* node : tree.nodes())
        node->visible = !on || filter.matches(node->values);
    tree.recount();
}

QList<int> ClientDatasetStore::resolveColumns(const QStringList& fields) const
{
    QList<int> columns;
    for (const QString& field : fields)
        columns.append(columnOf(field));
    return columns;
}

void ClientDatasetStore::resolveOrder()
{
    // The new list is built in full before it is assigned, so an unknown name throws and leaves
    // the previous order columns in place.
    orderColumns = resolveColumns(orderNames);
}

// Columns count in the order they were named: the first difference decides, and later columns only
// break ties. Without order columns all records compare equal.
int ClientDatasetStore::orderCompare(const RecordNode* a, const RecordNode* b) const
{
    for (int column : orderColumns) {
        const int c = FieldValue::compare(a->values.value(column), b->values.value(column));
        if (c != 0)
            return c;
    }
    return 0;
}

void ClientDatasetStore::sortRecords()
{
    QList<RecordNode*> nodes = tree.nodes();
    // The stable sort keeps records with equal keys in the order they already had.
    std::stable_sort(nodes.begin(), nodes.end(), [this](const RecordNode* a, const RecordNode* b) {
        return orderCompare(a, b) < 0;
    });
    tree.rebuild(nodes);
    invalidateCache();
}

// Only the two neighbours are compared, which is enough when the rest of the tree is already
// sorted. A missing neighbour at either end counts as in order, and so does an equal one.
bool ClientDatasetStore::inOrder(const RecordNode* node) const
{
    const int index = tree.indexOf(node);
    const RecordNode* before = tree.at(index - 1);
    const RecordNode* after = tree.at(index + 1);
    return (!before || orderCompare(before, node) <= 0) &&
           (!after || orderCompare(node, after) <= 0);
}

void ClientDatasetStore::resolveLookups()
{
    for (LookupIndex& index : lookups) {
        index.columns = resolveColumns(index.names);
        // Ascending columns make the key independent of the order in which the fields were named:
        // columns 3, 1 are stored as 1, 3. locateNode relies on this when it builds its key.
        std::sort(index.columns.begin(), index.columns.end());
    }
}

QString ClientDatasetStore::lookupKey(const QList<int>& columns, const QVariantList& values) const
{
    QString key;
    for (int column : columns) {
        key += FieldValue::keyText(values.value(column)).toCaseFolded();
        // Closing each part keeps the pairs 'ab', 'c' and 'a', 'bc' from running together into the
        // same key.
        key += QChar(0x1F); // unit separator: cannot occur in the key texts we compare
    }
    return key;
}

void ClientDatasetStore::indexAdd(RecordNode* node)
{
    for (LookupIndex& index : lookups)
        index.add(lookupKey(index.columns, node->values), node);
}

void ClientDatasetStore::rebuildLookups()
{
    for (LookupIndex& index : lookups) {
        index.clear();
        index.reserve(tree.size());
    }
    if (lookups.empty())
        return;
    // Hidden records are indexed too, so a filter change needs no rebuild; locateNode skips them
    // when it searches.
    for (RecordNode* node : tree.nodes())
        indexAdd(node);
}

// Expects one value per column, in matching positions. An index over the same columns is used when
// there is one, otherwise the visible records are walked in order; both ways give the first
// visible match, or null.
RecordNode* ClientDatasetStore::locateNode(const QList<int>& columns,
                                           const QVariantList& typedValues,
                                           bool caseInsensitive) const
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList wanted;
    wanted.reserve(columns.size());
    for (const QVariant& v : typedValues)
        wanted.append(FieldValue::keyText(v));
    const auto sameRecord = [&](const RecordNode* node) {
        for (int i = 0; i < columns.size(); ++i) {
            if (FieldValue::keyText(node->values.value(columns.at(i))).compare(wanted.at(i), cs) !=
                0)
                return false;
        }
        return true;
    };

    if (const LookupIndex* index = lookupFor(columns)) {
        // The index keeps its columns ascending: build the key in that order.
        QString key;
        for (int column : index->columns) {
            // Each value is fetched by its column's position in the request: for columns 3, 1 with
            // values x, y, the index order 1, 3 gives the key parts y, x.
            key += wanted.at(columns.indexOf(column)).toCaseFolded();
            key += QChar(0x1F);
        }
        const LookupIndex::Holders holders = index->find(key);
        // The first visible record in the dataset's order among those holding the key. The
        // folded key already matches ignoring case; an exact search checks the letters.
        RecordNode* best = nullptr;
        int bestIndex = 0;
        for (RecordNode* node : holders) {
            if (!node->visible || (!caseInsensitive && !sameRecord(node)))
                continue;
            // A sole holder needs no comparison of positions, which spares the tree lookup.
            if (holders.size() == 1)
                return node;
            const int at = tree.indexOf(node);
            if (!best || at < bestIndex) {
                best = node;
                bestIndex = at;
            }
        }
        return best;
    }

    for (RecordNode* node = tree.firstVisible(); node; node = tree.nextVisible(node)) {
        if (sameRecord(node))
            return node;
    }
    return nullptr;
}

const LookupIndex* ClientDatasetStore::lookupFor(const QList<int>& columns) const
{
    for (const LookupIndex& index : lookups) {
        if (index.columns.size() != columns.size())
            continue;
        // Equal sizes and one direction are not enough if a column is repeated: 1, 1 against 1, 2
        // passes the first test and fails the second.
        const bool same = std::all_of(columns.cbegin(), columns.cend(),
                                      [&index](int c) { return index.columns.contains(c); }) &&
                          std::all_of(index.columns.cbegin(), index.columns.cend(),
                                      [&columns](int c) { return columns.contains(c); });
        if (same)
            return &index;
    }
    return nullptr;
}

void ClientDatasetStore::standOnFirst()
{
    current = tree.firstVisible();
    bof = true;
    eof = current == nullptr;
}

void ClientDatasetStore::checkBrowseMode()
{
    // If post throws, the exception reaches the caller and the record stays open, so the move does
    // not happen.
    if (state == ClientDataset::State::Edit || state == ClientDataset::State::Insert)
        post();
}

// The node must still be in the tree, since its neighbours are found from its place there.
void ClientDatasetStore::placeAfterLeaving(RecordNode* node)
{
    // A saved record that no longer passes the filter leaves the view; the visible record
    // before it becomes current, or, when there is none, the one after it (at the start of
    // the view). So a walk that edits records out of the filter from the last to the first
    // needs no prior() between posts, and neither does one from the first to the last.
    if (RecordNode* before = tree.priorVisible(node)) {
        current = before;
        bof = eof = false;
        return;
    }
    current = tree.nextVisible(node);
    bof = true;
    eof = current == nullptr;
}

// While editing, a pending change hides the stored value, which stays untouched in the record
// until post.
QVariant ClientDatasetStore::openValue(int column) const
{
    if (state == ClientDataset::State::Insert)
        return buffer.value(column);
    for (const auto& change : changes) {
        if (change.first == column)
            return change.second;
    }
    return current ? current->values.value(column) : QVariant();
}

void ClientDatasetStore::setOpenValue(int column, const QVariant& value)
{
    if (state == ClientDataset::State::Insert) {
        buffer[column] = value;
        return;
    }
    // Each column has at most one entry: setting column 2 to 'a' and then to 'b' leaves only 'b'.
    for (auto& change : changes) {
        if (change.first == column) {
            change.second = value;
            return;
        }
    }
    changes.append({column, value});
}

// Expects an open edit or insert; outside Insert it writes to current, which must then not be
// null.
void ClientDatasetStore::post()
{
    // Required fields are checked before anything is touched, so a failure leaves the record open
    // with its pending values.
    for (int column : requiredColumns) {
        if (openValue(column).isNull())
            throw HostError(u"Campo '%1' deve ser informado."_s.arg(defs.at(column).name));
    }
    const bool inserting = state == ClientDataset::State::Insert;
    RecordNode* node = nullptr;
    bool moved = inserting;
    if (inserting) {
        node = new RecordNode;
        node->values = buffer;
        tree.insertAt(insertBefore ? tree.indexOf(insertBefore) : tree.size(), node);
        indexAdd(node);
    } else {
        // The changes go into the record in place; only the lookup indexes whose key text
        // changed need their entry moved.
        node = current;
        QList<std::pair<LookupIndex*, QString>> moving;
        for (LookupIndex& index : lookups) {
            const bool keyTouched =
                std::any_of(changes.cbegin(), changes.cend(), [&](const auto& c) {
                    return index.columns.contains(c.first) && node->values.at(c.first) != c.second;
                });
            // The old key has to be taken before the values are overwritten, because the entry can
            // only be removed under the key it was filed with.
            if (keyTouched)
                moving.append({&index, lookupKey(index.columns, node->values)});
        }
        for (const auto& change : changes)
            node->values[change.first] = change.second;
        for (const auto& [index, oldKey] : moving) {
            const QString newKey = lookupKey(index->columns, node->values);
            // Keys are case-folded, so a change of letter case alone can leave the key as it was,
            // and the entry stays put.
            if (oldKey == newKey)
                continue;
            index->remove(oldKey, node);
            index->add(newKey, node);
        }
    }
    if (!orderColumns.isEmpty() && !inOrder(node)) {
        // The node is taken out first so that upperBound searches a sorted tree. If keys 1, 3, 5
        // become 4, 3, 5, the edited record goes between 3 and 5; among equal keys it goes last.
        tree.take(node);
        tree.insertAt(
            tree.upperBound(node, [this](const RecordNode* a,
                                         const RecordNode* b) { return orderCompare(a, b) < 0; }),
            node);
        moved = true;
    }
    // Read before setVisible overwrites the flag; a new record was not in the view, whatever its
    // flag says.
    const bool wasVisible = node->visible && !inserting;
    const bool visible = passes(node);
    tree.setVisible(node, visible);
    invalidateCache();
    // The edit is closed before any notice goes out, so a connected slot that reads the store
    // finds it browsing, with no pending values.
    state = ClientDataset::State::Browse;
    buffer.clear();
    changes.clear();
    insertBefore = nullptr;

    if (visible) {
        current = node;
        bof = eof = false;
    } else {
        placeAfterLeaving(node);
    }
    // A single-row notice is enough only if the record kept its place and stayed visible;
    // otherwise row numbers may have shifted and viewers must reload.
    if (visible && wasVisible && !moved)
        notifyRow(node);
    else
        notifyReset();
    notifyCurrent();
}

// Discarding the pending values is enough, because nothing reaches the tree before post: a new
// record has no node yet and an edited one still holds its old values.
void ClientDatasetStore::cancel()
{
    if (state != ClientDataset::State::Edit && state != ClientDataset::State::Insert)
        return;
    state = ClientDataset::State::Browse;
    buffer.clear();
    changes.clear();
    insertBefore = nullptr;
}

void ClientDatasetStore::notifyReset()
{
    if (disabled == 0)
        Q_EMIT q->rowsReset();
}

// Working out a row costs a walk up the tree: only done when a viewer listens.
void ClientDatasetStore::notifyRow(const RecordNode* node)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ClientDataset::rowChanged);
    if (disabled == 0 && q->isSignalConnected(signal))
        Q_EMIT q->rowChanged(tree.visibleIndexOf(node));
}

void ClientDatasetStore::notifyCurrent()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ClientDataset::currentChanged);
    // Row -1 tells listeners that there is no current record.
    if (disabled == 0 && q->isSignalConnected(signal))
        Q_EMIT q->currentChanged(current ? tree.visibleIndexOf(current) : -1);
}
