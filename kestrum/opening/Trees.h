// The b-trees of a database file's tables walked page by page, for a salvage. Each page is taken
// by one tree at most (a page reached again, by the same tree or another, is a damaged reference),
// so that every walk ends after reading each page at most once, and the pages read in all are
// bounded by a few times the file's pages. A page is taken for a table only
// when it fits there: a leaf whose rows are shaped like the table's and whose row ids lie in the
// run its parent gives it, an interior page whose keys do. Rows on a leaf that is taken but whose
// ids are out of its order are told apart (their ids may be damaged). Overflow chains are
// followed within the number of pages their payload needs. The leaves no tree took are read last,
// for the caller to give each to the table it fits.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kestrum/opening/Pages.h"
#include "kestrum/opening/Records.h"

namespace kestrum_opening {

// What the values of a column may be, to tell whose rows a page holds.
enum class ValueKind : uint8_t { Any, Number, Text, Blob };

// The kind of value a column of the declared type holds, as the store declares its columns.
ValueKind KindOfDeclaredType(const std::string& type);

// The records of a table's rows: a kind for each field, and the fewest fields a record has (rows
// written before columns were added lack them).
struct RowShape {
    std::vector<ValueKind> kinds;
    size_t leastFields = 1;
    bool Fits(const std::vector<uint64_t>& serialTypes) const;
};

// The row ids after `after` up to `upTo`, both bounds included when they are the ends of the range.
struct RowRange {
    static constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    static constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
    int64_t after = kLowest, upTo = kHighest;
    bool Holds(int64_t rowid) const { return (after == kLowest || rowid > after) && rowid <= upTo; }
};

// A row read from a leaf page.
struct PageRow {
    int64_t rowid = 0;
    const std::vector<unsigned char>* payload = nullptr;  // null: the row's cell cannot be read whole
    bool inOrder = false;  // its id lies in its page's run, in the order of the page's other ids
};

// The cells of a leaf page as far as they are known without reading their overflow pages.
class LeafCells {
public:
    size_t Count() const { return m_cells.size() + m_unreadable; }
    // The cells whose record header could be read, and of them those whose record fits shape.
    size_t Typed() const { return m_typed; }
    size_t Fitting(const RowShape& shape) const;
    // Whether most of the cells that can be told fit shape.
    bool MostlyFit(const RowShape& shape) const { return m_typed == 0 || 2 * Fitting(shape) > m_typed; }

private:
    friend class PageTrees;
    std::vector<LeafCell> m_cells;
    std::vector<std::vector<uint64_t>> m_types;  // for each cell, empty when unknown
    size_t m_typed = 0, m_unreadable = 0;
};

class PageTrees {
public:
    explicit PageTrees(const PageFile& file);

    typedef std::function<void(const PageRow&)> RowSink;
    // Walks the tree of a table from root, taking the pages that fit shape and giving their rows
    // to sink. The run of row ids below each reference that cannot be followed (to a page beyond
    // the file, taken already, not a table's, or not fitting) is added to lost. A walk that finds
    // no leaf of the shape but leaves of another takes no page (the tree is another table's) and
    // adds the whole run of ids to lost.
    void Walk(int64_t root, const RowShape& shape, std::vector<RowRange>& lost, const RowSink& sink);

    // The first leaf under root (reached by the first child of each page, no page taken): the
    // levels of pages above it, how many of its cells can be told, and how many of them fit shape.
    struct FirstLeaf {
        size_t levels = 0, typed = 0, fitting = 0;
    };
    // False when no leaf of a table is reached.
    bool FirstLeafUnder(int64_t root, const RowShape& shape, FirstLeaf& leaf);

    // Whether a walk took the page for its tree (its rows were given to that walk's sink).
    bool TakenByTree(int64_t page) const;

    // Takes the pages of the file's list of free pages that no tree took.
    void TakeFreePages();

    // Reads each leaf page no tree took: choose says which table's it is (-1 for none) from its
    // cells; the rows of a leaf chosen are given to sink with the table chosen.
    void ReadLooseLeaves(const std::function<int(const LeafCells&)>& choose,
                         const std::function<void(int, const PageRow&)>& sink);

private:
    enum class Use : uint8_t { Untaken, Tree, Overflow, FreeList };
    bool Takeable(int64_t n) const;
    // Reads a page within the salvage's bound of reads; false past it.
    bool Read(PageNumber n, std::vector<unsigned char>& page);
    void ReadLeaf(const std::vector<unsigned char>& page, const TablePage& table, LeafCells& leaf) const;
    // Whether most of an interior page's keys lie in range.
    bool KeysFit(const std::vector<unsigned char>& page, const TablePage& table, const RowRange& range) const;
    // Gives the rows of a leaf taken to sink.
    void GiveRows(const std::vector<unsigned char>& page, const LeafCells& leaf, const RowRange& range,
                  const RowSink& sink);
    // The payload of a cell, its overflow pages taken; false (none taken) when it cannot be read whole.
    bool Payload(const std::vector<unsigned char>& page, const LeafCell& cell, std::vector<unsigned char>& payload);

    const PageFile& m_file;
    std::vector<Use> m_use;          // by page number
    std::vector<uint32_t> m_seenBy;  // by page number: the last walk that read it
    uint32_t m_walks = 0;
    uint64_t m_readsLeft;
    std::vector<unsigned char> m_overflow;
    std::vector<unsigned char> m_payload;
};

}  // namespace kestrum_opening
