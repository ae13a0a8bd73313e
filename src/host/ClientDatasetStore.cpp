#include "host/ClientDatasetStore.h"

#include "host/FieldValue.h"
#include "host/HostError.h"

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

int ClientDatasetStore::columnOf(const QString& field) const
{
    const auto it = columnsByName.constFind(field.toCaseFolded());
    if (it == columnsByName.constEnd())
        throw fieldNotFound(field);
    return it.value();
}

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
    checkDuplicates(newDefs);
    defs = newDefs;
    persistent = isPersistent;
    columnsByName.clear();
    for (int i = 0; i < defs.size(); ++i)
        columnsByName.insert(defs.at(i).name.toCaseFolded(), i);
}

void ClientDatasetStore::dropRecords()
{
    tree.clear();
    for (LookupIndex& index : lookups)
        index.map.clear();
    current = nullptr;
    bof = eof = true;
    invalidateCache();
}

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
    if (m_cacheNode && row == m_cacheRow)
        node = m_cacheNode;
    else if (m_cacheNode && row == m_cacheRow + 1)
        node = tree.nextVisible(m_cacheNode);
    else if (m_cacheNode && row == m_cacheRow - 1)
        node = tree.priorVisible(m_cacheNode);
    else
        node = tree.visibleAt(row);
    m_cacheNode = node;
    m_cacheRow = node ? row : -1;
    return node;
}

QVariantList ClientDatasetStore::currentValues() const
{
    if (state == ClientDataset::State::Edit || state == ClientDataset::State::Insert)
        return buffer;
    return current ? current->values : QVariantList();
}

void ClientDatasetStore::resolveFilter()
{
    if (!filterOn())
        return;
    filter.resolve([this](const QString& field) { return columnOf(field); });
}

void ClientDatasetStore::applyVisibility()
{
    invalidateCache();
    const bool on = filterOn();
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
    orderColumns = resolveColumns(orderNames);
}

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
    std::stable_sort(nodes.begin(), nodes.end(), [this](const RecordNode* a, const RecordNode* b) {
        return orderCompare(a, b) < 0;
    });
    tree.rebuild(nodes);
    invalidateCache();
}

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
        std::sort(index.columns.begin(), index.columns.end());
    }
}

QString ClientDatasetStore::lookupKey(const QList<int>& columns, const QVariantList& values) const
{
    QString key;
    for (int column : columns) {
        key += FieldValue::keyText(values.value(column)).toCaseFolded();
        key += QChar(0x1F); // unit separator: cannot occur in the key texts we compare
    }
    return key;
}

void ClientDatasetStore::indexAdd(RecordNode* node)
{
    for (LookupIndex& index : lookups)
        index.map[lookupKey(index.columns, node->values)].append(node);
}

void ClientDatasetStore::rebuildLookups()
{
    for (LookupIndex& index : lookups) {
        index.map.clear();
        index.map.reserve(tree.size());
    }
    if (lookups.empty())
        return;
    for (RecordNode* node : tree.nodes())
        indexAdd(node);
}

RecordNode* ClientDatasetStore::locateNode(const QList<int>& columns,
                                           const QVariantList& typedValues,
                                           bool caseInsensitive) const
{
    // Pair the columns with their values, ascending by column, as the indexes keep them.
    QList<int> order(columns.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&columns](int a, int b) { return columns.at(a) < columns.at(b); });
    QList<int> sortedColumns;
    QStringList wanted;
    for (int i : order) {
        sortedColumns.append(columns.at(i));
        wanted.append(FieldValue::keyText(typedValues.at(i)));
    }
    const auto sameRecord = [&](const RecordNode* node) {
        for (int i = 0; i < sortedColumns.size(); ++i) {
            const QString have = FieldValue::keyText(node->values.value(sortedColumns.at(i)));
            if (have.compare(wanted.at(i),
                             caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0)
                return false;
        }
        return true;
    };

    for (const LookupIndex& index : lookups) {
        QList<int> unique = sortedColumns;
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        if (index.columns != unique || unique.size() != sortedColumns.size())
            continue;
        QString key;
        for (const QString& text : wanted) {
            key += text.toCaseFolded();
            key += QChar(0x1F);
        }
        const auto it = index.map.constFind(key);
        if (it == index.map.constEnd())
            return nullptr;
        // The first visible record in the dataset's order among those holding the key.
        RecordNode* best = nullptr;
        int bestIndex = 0;
        for (RecordNode* node : *it) {
            if (!node->visible || !sameRecord(node))
                continue;
            if (it->size() == 1)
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

void ClientDatasetStore::checkBrowseMode()
{
    if (state == ClientDataset::State::Edit || state == ClientDataset::State::Insert)
        post();
}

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

void ClientDatasetStore::post()
{
    for (int i = 0; i < defs.size(); ++i) {
        if (defs.at(i).required && buffer.value(i).isNull())
            throw HostError(u"Campo '%1' deve ser informado."_s.arg(defs.at(i).name));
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
        node = current;
        // Only the lookup indexes whose key text changed need their entry moved.
        for (LookupIndex& index : lookups) {
            const QString oldKey = lookupKey(index.columns, node->values);
            const QString newKey = lookupKey(index.columns, buffer);
            if (oldKey == newKey)
                continue;
            const auto it = index.map.find(oldKey);
            if (it != index.map.end()) {
                it->removeOne(node);
                if (it->isEmpty())
                    index.map.erase(it);
            }
            index.map[newKey].append(node);
        }
        node->values = buffer;
    }
    if (!orderColumns.isEmpty() && !inOrder(node)) {
        tree.take(node);
        tree.insertAt(
            tree.upperBound(node, [this](const RecordNode* a,
                                         const RecordNode* b) { return orderCompare(a, b) < 0; }),
            node);
        moved = true;
    }
    const bool wasVisible = node->visible && !inserting;
    const bool visible = passes(node);
    tree.setVisible(node, visible);
    invalidateCache();
    state = ClientDataset::State::Browse;
    buffer.clear();
    insertBefore = nullptr;

    if (visible) {
        current = node;
        bof = eof = false;
    } else {
        placeAfterLeaving(node);
    }
    if (visible && wasVisible && !moved)
        notifyRow(tree.visibleIndexOf(node));
    else
        notifyReset();
    notifyCurrent();
}

void ClientDatasetStore::cancel()
{
    if (state != ClientDataset::State::Edit && state != ClientDataset::State::Insert)
        return;
    state = ClientDataset::State::Browse;
    buffer.clear();
    insertBefore = nullptr;
}

void ClientDatasetStore::notifyReset()
{
    if (disabled == 0)
        Q_EMIT q->rowsReset();
}

void ClientDatasetStore::notifyRow(int row)
{
    if (disabled == 0)
        Q_EMIT q->rowChanged(row);
}

void ClientDatasetStore::notifyCurrent()
{
    if (disabled == 0)
        Q_EMIT q->currentChanged(current ? tree.visibleIndexOf(current) : -1);
}
