/*
 * Keeps one record per key in m_first and the further ones in m_more. A key in m_more is also in
 * m_first, and its list is never empty; remove relies on both. The record pointers are not owned.
 */
#include "dataset/LookupIndex.h"

void LookupIndex::clear()
{
    m_first.clear();
    m_more.clear();
}

void LookupIndex::add(const QString& key, RecordNode* node)
{
    RecordNode*& slot = m_first[key];
    if (!slot)
        slot = node;
    else
        m_more[key].append(node);
}

// Key must be the one the node was added under. With A, B and C added in turn, removing A moves B
// into m_first and leaves [C] in m_more.
void LookupIndex::remove(const QString& key, RecordNode* node)
{
    const auto first = m_first.find(key);
    if (first == m_first.end())
        return;
    const auto more = m_more.find(key);
    if (first.value() == node) {
        if (more == m_more.end()) {
            m_first.erase(first);
            return;
        }
        first.value() = more->takeFirst(); // another record of the key moves up
    } else if (more != m_more.end()) {
        more->removeOne(node);
    }
    if (more != m_more.end() && more->isEmpty())
        m_more.erase(more);
}

LookupIndex::Holders LookupIndex::find(const QString& key) const
{
    Holders out;
    const auto first = m_first.constFind(key);
    if (first == m_first.constEnd())
        return out;
    out.append(first.value());
    if (!m_more.isEmpty()) {
        const auto more = m_more.constFind(key);
        if (more != m_more.constEnd())
            out.append(more->constData(), more->size());
    }
    return out;
}
