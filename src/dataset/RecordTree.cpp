/*
 * Keeps records in a binary tree whose in-order walk is the record order and whose priorities form
 * a heap, the larger on top. Positions are not stored: they are worked out from the subtree
 * counts, so every change of links must be followed by update from the bottom up. insertAt and
 * take are built on split and merge, and rebuild makes a whole tree in one pass. The tree owns its
 * nodes until take hands one back, and the root's parent is null, which ends each upward walk.
 */
#include "dataset/RecordTree.h"

#include <QSet>

RecordTree::~RecordTree()
{
    clear();
}

void RecordTree::clear()
{
    deleteSubtree(m_root);
    m_root = nullptr;
}

int RecordTree::size() const
{
    return sizeOf(m_root);
}

int RecordTree::visibleSize() const
{
    return visibleOf(m_root);
}

// The seed starts nonzero and these steps never turn a nonzero value into zero, where the sequence
// would stick. It is fixed, so the same calls build the same tree.
quint32 RecordTree::nextPriority()
{
    // xorshift32: cheap, and good enough to keep the tree balanced in expectation.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}

// Both children must already be correct, as only their stored counts are read. It also repairs the
// children's parent links, but not the node's own, which is left to the caller.
void RecordTree::update(RecordNode* n)
{
    n->size = 1 + sizeOf(n->left) + sizeOf(n->right);
    n->visibleCount = (n->visible ? 1 : 0) + visibleOf(n->left) + visibleOf(n->right);
    if (n->left)
        n->left->parent = n;
    if (n->right)
        n->right->parent = n;
}

// Puts the first `index` nodes into `left` and the rest into `right`. With 2 nodes in t's left
// subtree and index 4, t and that subtree go left, and the right subtree is split at 4 - 2 - 1 =
// 1.
void RecordTree::split(RecordNode* t, int index, RecordNode*& left, RecordNode*& right)
{
    if (!t) {
        left = right = nullptr;
        return;
    }
    if (sizeOf(t->left) < index) {
        split(t->right, index - sizeOf(t->left) - 1, t->right, right);
        // The piece cut off can still name a node of the other half as its parent.
        if (right)
            right->parent = nullptr;
        left = t;
    } else {
        split(t->left, index, left, t->left);
        if (left)
            left->parent = nullptr;
        right = t;
    }
    update(t);
}

// Every node of `a` must come before every node of `b`. The root with the larger priority stays on
// top and the other tree is merged into its inner side, which keeps both order and heap. The
// returned root's parent is not set here.
RecordNode* RecordTree::merge(RecordNode* a, RecordNode* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->priority > b->priority) {
        a->right = merge(a->right, b);
        update(a);
        return a;
    }
    b->left = merge(a, b->left);
    update(b);
    return b;
}

RecordNode* RecordTree::at(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    RecordNode* t = m_root;
    while (t) {
        const int leftSize = sizeOf(t->left);
        if (index < leftSize) {
            t = t->left;
        } else if (index == leftSize) {
            return t;
        } else {
            index -= leftSize + 1;
            t = t->right;
        }
    }
    return nullptr;
}

// Works like at, but a hidden node takes no position: with 2 visible nodes on the left and a
// hidden t, index 2 continues on the right as index 0.
RecordNode* RecordTree::visibleAt(int index) const
{
    if (index < 0 || index >= visibleSize())
        return nullptr;
    RecordNode* t = m_root;
    while (t) {
        const int leftVisible = visibleOf(t->left);
        if (index < leftVisible) {
            t = t->left;
        } else if (t->visible && index == leftVisible) {
            return t;
        } else {
            index -= leftVisible + (t->visible ? 1 : 0);
            t = t->right;
        }
    }
    return nullptr;
}

// Starts with the nodes in the left subtree and climbs to the root. Each step up from a right
// child adds the parent and its left subtree, since those come earlier; a step up from a left
// child adds nothing.
int RecordTree::indexOf(const RecordNode* node) const
{
    int index = sizeOf(node->left);
    for (const RecordNode* n = node; n->parent; n = n->parent) {
        if (n == n->parent->right)
            index += sizeOf(n->parent->left) + 1;
    }
    return index;
}

int RecordTree::visibleIndexOf(const RecordNode* node) const
{
    int index = visibleOf(node->left);
    for (const RecordNode* n = node; n->parent; n = n->parent) {
        const RecordNode* p = n->parent;
        if (n == p->right)
            index += visibleOf(p->left) + (p->visible ? 1 : 0);
    }
    return index;
}

void RecordTree::insertAt(int index, RecordNode* node)
{
    node->left = node->right = node->parent = nullptr;
    node->priority = nextPriority();
    update(node);
    RecordNode* left = nullptr;
    RecordNode* right = nullptr;
    // An index outside the range is clamped, so a negative one inserts at the front and one past
    // the end appends.
    split(m_root, qBound(0, index, size()), left, right);
    m_root = merge(merge(left, node), right);
    // The new root may have had a parent before the merge, and the upward walks need null here.
    m_root->parent = nullptr;
}

void RecordTree::take(RecordNode* node)
{
    // Replace the node by the merge of its children, then refresh the counts above it.
    RecordNode* parent = node->parent;
    RecordNode* child = merge(node->left, node->right);
    // merge leaves this link alone, and when the node was the root it must become null.
    if (child)
        child->parent = parent;
    if (!parent) {
        m_root = child;
    } else {
        if (parent->left == node)
            parent->left = child;
        else
            parent->right = child;
        for (RecordNode* p = parent; p; p = p->parent)
            update(p);
    }
    // The node leaves as a tree of one, with no links into the tree it came from.
    node->left = node->right = node->parent = nullptr;
    update(node);
}

void RecordTree::setVisible(RecordNode* node, bool visible)
{
    if (node->visible == visible)
        return;
    node->visible = visible;
    // Climbing from the node lets each ancestor read a child count that is already refreshed.
    for (RecordNode* n = node; n; n = n->parent)
        n->visibleCount = (n->visible ? 1 : 0) + visibleOf(n->left) + visibleOf(n->right);
}

// The counts show which side holds a visible node, so the search goes down a single path and never
// enters a fully hidden subtree.
RecordNode* RecordTree::leftmostVisible(RecordNode* t)
{
    while (t && t->visibleCount > 0) {
        if (visibleOf(t->left) > 0)
            t = t->left;
        else if (t->visible)
            return t;
        else
            t = t->right;
    }
    return nullptr;
}

RecordNode* RecordTree::rightmostVisible(RecordNode* t)
{
    while (t && t->visibleCount > 0) {
        if (visibleOf(t->right) > 0)
            t = t->right;
        else if (t->visible)
            return t;
        else
            t = t->left;
    }
    return nullptr;
}

RecordNode* RecordTree::firstVisible() const
{
    return leftmostVisible(m_root);
}

RecordNode* RecordTree::lastVisible() const
{
    return rightmostVisible(m_root);
}

RecordNode* RecordTree::nextVisible(const RecordNode* node) const
{
    if (visibleOf(node->right) > 0)
        return leftmostVisible(node->right);
    // With nothing visible on the right, what follows is found on the way up. Arriving from a left
    // child, the parent comes next, then its right subtree; arriving from a right child, both are
    // already behind.
    for (const RecordNode* n = node; n->parent; n = n->parent) {
        RecordNode* p = n->parent;
        if (n == p->left) {
            if (p->visible)
                return p;
            if (visibleOf(p->right) > 0)
                return leftmostVisible(p->right);
        }
    }
    return nullptr;
}

RecordNode* RecordTree::priorVisible(const RecordNode* node) const
{
    if (visibleOf(node->left) > 0)
        return rightmostVisible(node->left);
    for (const RecordNode* n = node; n->parent; n = n->parent) {
        RecordNode* p = n->parent;
        if (n == p->right) {
            if (p->visible)
                return p;
            if (visibleOf(p->left) > 0)
                return rightmostVisible(p->left);
        }
    }
    return nullptr;
}

RecordNode* RecordTree::next(const RecordNode* node) const
{
    if (node->right) {
        RecordNode* t = node->right;
        while (t->left)
            t = t->left;
        return t;
    }
    // Climbs out of right subtrees; the first parent reached from its left side is the successor.
    // For the last record this ends at the root and returns null.
    const RecordNode* n = node;
    while (n->parent && n == n->parent->right)
        n = n->parent;
    return n->parent;
}

QList<RecordNode*> RecordTree::nodes() const
{
    QList<RecordNode*> out;
    out.reserve(size());
    RecordNode* t = m_root;
    if (!t)
        return out;
    while (t->left)
        t = t->left;
    for (; t; t = next(t))
        out.append(t);
    return out;
}

void RecordTree::rebuild(const QList<RecordNode*>& ordered)
{
    // Detach the old content without deleting the nodes that come back.
    const QList<RecordNode*> old = nodes();
    m_root = nullptr;
    QList<RecordNode*> stack; // right spine of the tree being built (Cartesian-tree build)
    for (RecordNode* node : ordered) {
        node->left = node->right = node->parent = nullptr;
        node->priority = nextPriority();
        RecordNode* last = nullptr;
        // Nodes with a smaller priority leave the spine, and the last one popped becomes the left
        // child of the new node. Priorities 5, 3, 8 give 8 on top, 5 to its left and 3 to the
        // right of 5, so the order is kept. Each node is pushed once and popped at most once.
        while (!stack.isEmpty() && stack.last()->priority < node->priority)
            last = stack.takeLast();
        node->left = last;
        if (!stack.isEmpty())
            stack.last()->right = node;
        stack.append(node);
    }
    m_root = stack.isEmpty() ? nullptr : stack.first();
    // The loop set only left and right; counts and parent links are filled in here.
    recountSubtree(m_root);
    if (m_root)
        m_root->parent = nullptr;
    if (old.size() != 0) {
        // Delete nodes of the old content that are not part of the new one.
        QSet<RecordNode*> kept(ordered.cbegin(), ordered.cend());
        for (RecordNode* n : old)
            if (!kept.contains(n))
                delete n;
    }
}

void RecordTree::recount()
{
    recountSubtree(m_root);
}

void RecordTree::recountSubtree(RecordNode* t)
{
    if (!t)
        return;
    // Children first, because update reads their counts.
    recountSubtree(t->left);
    recountSubtree(t->right);
    update(t);
}

void RecordTree::deleteSubtree(RecordNode* t)
{
    if (!t)
        return;
    deleteSubtree(t->left);
    deleteSubtree(t->right);
    delete t;
}
