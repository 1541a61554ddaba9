// The save thread's memory of the newest versions it wrote (see RecentVersions.h).
#include "kestrum/store/RecentVersions.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace kestrum_store {

namespace {

// Refills v in place: a buffer v already has is reused, and a null cell frees it, leaving a
// version with stroke and state but no content.
void Keep(RecentVersions::Version& v, int stroke, const unsigned char* cell, const CellChainState& state) {
    v.stroke = stroke;
    v.state = state;
    if (cell == nullptr) {
        v.cell.reset();
        return;
    }
    if (v.cell == nullptr) v.cell.reset(new unsigned char[CELL_BYTES]);
    // The caller may pass v's own buffer, and memcpy must not be given overlapping ranges.
    if (v.cell.get() != cell) std::memcpy(v.cell.get(), cell, CELL_BYTES);
}

}  // namespace

// A capacity of 0 counts as 1, so Trim leaves at least the most recently used entry.
RecentVersions::RecentVersions(size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

const RecentVersions::Entry* RecentVersions::Find(int layer, int x, int y) {
    auto it = m_entries.find(Key(x, y, layer));
    if (it == m_entries.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator held in m_entries and pointers
    // to the entry stay valid.
    m_order.splice(m_order.begin(), m_order, it->second);
    return &it->second->entry;
}

void RecentVersions::Wrote(int layer, int x, int y, int stroke, const unsigned char* cell, const CellChainState& state,
                           const CellChainLink& base) {
    // Keys sort by x, y, then layer, so the smallest int as layer lands on the position's first
    // entry.
    for (auto other = m_entries.lower_bound(Key(x, y, std::numeric_limits<int>::min()));
         other != m_entries.end() && std::get<0>(other->first) == x && std::get<1>(other->first) == y;) {
        if (std::get<2>(other->first) != layer && other->second->entry.newest.stroke == stroke) {
            m_order.erase(other->second);
            other = m_entries.erase(other);
        } else {
            ++other;
        }
    }
    const Key key(x, y, layer);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        m_order.emplace_front();
        m_order.front().key = key;
        it = m_entries.emplace(key, m_order.begin()).first;
    } else {
        m_order.splice(m_order.begin(), m_order, it->second);
    }
    Entry& e = it->second->entry;
    const CellChainState baseState{base.depth, base.keyBytes, base.deltaBytes};
    // With newest 5 on base 3, writing 8 against 5 makes 5 the base; the buffer that held 3 goes
    // to newest and is refilled with 8 below.
    if (e.newest.cell != nullptr && stroke > e.newest.stroke && base.cell != nullptr &&
        base.stroke == e.newest.stroke) {
        // The old newest becomes the base: its buffer moves instead of being copied.
        std::swap(e.base, e.newest);
        e.base.state = baseState;
    } else if (e.newest.cell == nullptr || stroke != e.newest.stroke) {
        // A first write, or a stroke that does not build on newest, takes the base as given; a
        // null one clears the old base.
        Keep(e.base, base.stroke, base.cell, baseState);
    } else if (base.cell != nullptr && (e.base.cell == nullptr || e.base.stroke != base.stroke)) {
        // The same version written again, against another base than before.
        Keep(e.base, base.stroke, base.cell, baseState);
    }
    // Done last, since base.cell may point into the newest buffer that this overwrites.
    Keep(e.newest, stroke, cell, state);
}

void RecentVersions::Trim() {
    while (m_entries.size() > m_capacity) {
        // The map entry goes first because its key is read from the node that pop_back destroys.
        m_entries.erase(m_order.back().key);
        m_order.pop_back();
    }
}

void RecentVersions::ForgetPosition(int x, int y) {
    auto it = m_entries.lower_bound(Key(x, y, std::numeric_limits<int>::min()));
    while (it != m_entries.end() && std::get<0>(it->first) == x && std::get<1>(it->first) == y) {
        m_order.erase(it->second);
        it = m_entries.erase(it);
    }
}

void RecentVersions::Clear() {
    m_entries.clear();
    m_order.clear();
}

}  // namespace kestrum_store
