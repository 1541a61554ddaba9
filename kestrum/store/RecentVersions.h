// The save thread's memory of the newest version it wrote of each cell position of each layer,
// decoded, with the version that one was stored against: the next version of the cell is stored
// against the newest without reading it back from the file, and a stroke that writes its cell
// again (a long stroke outlasts a batch) is stored against the same base as before. Bounded:
// the cells written longest ago are forgotten first. Used by the save thread only.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <tuple>

#include "kestrum/store/CellBlob.h"

namespace kestrum_store {

class RecentVersions {
public:
    // A decoded version and where it stands in its chain.
    struct Version {
        int stroke = 0;
        CellChainState state;
        std::unique_ptr<unsigned char[]> cell;  // CELL_BYTES bytes
    };
    struct Entry {
        Version newest;
        // The version newest was stored against; cell null when there was none or it is not
        // known.
        Version base;
    };

    explicit RecentVersions(size_t capacity);
    RecentVersions(const RecentVersions&) = delete;
    RecentVersions& operator=(const RecentVersions&) = delete;

    // The cell's entry, or null; counts as a use.
    const Entry* Find(int layer, int x, int y);
    // Records that version `stroke` of the cell was written with content `cell` and chain
    // state `state`, stored against `base` (base.cell null: none). A stroke above the entry's
    // newest makes the old newest its base when base names it. Other layers' entries of the
    // position whose newest version this row replaced (the key has no layer) are forgotten;
    // nothing else is (the cells entries hold may be bases of rows still to record): Trim does
    // that.
    void Wrote(int layer, int x, int y, int stroke, const unsigned char* cell, const CellChainState& state,
               const CellChainLink& base);
    // Forgets the cells written longest ago beyond the capacity.
    void Trim();
    // Forgets every layer's entry of a cell position.
    void ForgetPosition(int x, int y);
    void Clear();
    size_t Size() const { return m_entries.size(); }

private:
    typedef std::tuple<int, int, int> Key;  // x, y, layer: one position's layers side by side
    struct Node {
        Key key;
        Entry entry;
    };
    std::list<Node> m_order;  // most recently used first
    std::map<Key, std::list<Node>::iterator> m_entries;
    size_t m_capacity;
};

}  // namespace kestrum_store
