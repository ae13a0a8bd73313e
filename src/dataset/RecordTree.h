#pragma once

#include <QList>
#include <QVariantList>
#include <QtGlobal>

// One stored record of a client dataset. Nodes are stable: a record keeps its node for its
// whole life, so the current record, the edit target and the lookup indexes can point at it.
struct RecordNode
{
    RecordNode* left = nullptr;
    RecordNode* right = nullptr;
    RecordNode* parent = nullptr;
    quint32 priority = 0;
    int size = 1;         // nodes in this subtree
    int visibleCount = 1; // visible nodes in this subtree
    bool visible = true;  // passes the dataset's filter
    QVariantList values;
};

// The records of a client dataset in their order: a randomised balanced tree (treap) keyed by
// position, carrying subtree sizes for all and for visible records. Inserting before any
// record, dropping one, finding the n-th (visible) record and the position of a record all
// cost O(log n), so the plan writer's "insert before the row saved last" stays cheap at the
// front of a large table.
class RecordTree
{
public:
    RecordTree() = default;
    RecordTree(const RecordTree&) = delete;
    RecordTree& operator=(const RecordTree&) = delete;
    ~RecordTree();

    void clear(); // deletes every node
    int size() const;
    int visibleSize() const;

    RecordNode* at(int index) const;        // 0-based among all records; null when out of range
    RecordNode* visibleAt(int index) const; // 0-based among the visible records
    int indexOf(const RecordNode* node) const;
    // Visible records that stand before the node: its row when it is visible itself.
    int visibleIndexOf(const RecordNode* node) const;

    void insertAt(int index, RecordNode* node); // takes ownership
    void take(RecordNode* node);                // detaches; the caller owns the node again
    void setVisible(RecordNode* node, bool visible);

    RecordNode* firstVisible() const;
    RecordNode* lastVisible() const;
    RecordNode* nextVisible(const RecordNode* node) const;
    RecordNode* priorVisible(const RecordNode* node) const;
    RecordNode* next(const RecordNode* node) const; // in-order successor, visible or not

    QList<RecordNode*> nodes() const; // all, in order
    // Replaces the content with these nodes in this order (takes ownership of them; nodes of
    // the old content not in the list are deleted).
    void rebuild(const QList<RecordNode*>& ordered);
    // Recomputes the visible counts after the visible flags of many nodes changed.
    void recount();

    // Position at which `node` goes to stay after every record not greater than it.
    template <typename Less> int upperBound(const RecordNode* node, Less less) const
    {
        int index = 0;
        for (RecordNode* t = m_root; t;) {
            if (less(node, t)) {
                t = t->left;
            } else {
                index += sizeOf(t->left) + 1;
                t = t->right;
            }
        }
        return index;
    }

private:
    static int sizeOf(const RecordNode* n) { return n ? n->size : 0; }
    static int visibleOf(const RecordNode* n) { return n ? n->visibleCount : 0; }
    static void update(RecordNode* n);
    static void split(RecordNode* t, int index, RecordNode*& left, RecordNode*& right);
    static RecordNode* merge(RecordNode* a, RecordNode* b);
    static RecordNode* leftmostVisible(RecordNode* t);
    static RecordNode* rightmostVisible(RecordNode* t);
    static void deleteSubtree(RecordNode* t);
    static void recountSubtree(RecordNode* t);
    quint32 nextPriority();

    RecordNode* m_root = nullptr;
    quint32 m_seed = 0x9e3779b9u;
};
