// The b-trees of a file's tables walked page by page (see Trees.h). A walk keeps its own stack of
// pages to read, never recursion: its depth is the file's to choose.
#include "kestrum/opening/Trees.h"

#include <algorithm>

#include "kestrum/files/Header.h"
#include "kestrum/common/Names.h"

namespace kestrum_opening {

using kestrum_common::FoldedName;
using kestrum_files::ReadBigEndian;

namespace {

// Bytes of a free-list trunk page before its leaves' numbers: the next trunk, the leaf count.
const unsigned kTrunkHeaderBytes = 8;
// Bytes of an overflow page before its part of the payload: the next page's number.
const unsigned kOverflowNextBytes = 4;
// The page reads a salvage makes at most, for each page of the file (and a few more): a sound file
// takes fewer than three (its trees, its overflow pages, the leaves no tree took), a file whose
// references go round in circles no more.
const uint64_t kReadsPerPage = 4;
const uint64_t kReadsBesides = 64;
// The most levels of pages a look at a tree's first leaf goes down.
const int kDeepestTree = 32;

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool KindFits(ValueKind kind, uint64_t serialType) {
    Field::Kind field;
    if (!KindOfSerialType(serialType, field)) return false;
    switch (kind) {
    case ValueKind::Any:
        return true;
    case ValueKind::Number:
        return field == Field::Null || field == Field::Integer || field == Field::Real;
    case ValueKind::Text:
        return field == Field::Null || field == Field::Text;
    case ValueKind::Blob:
        return field == Field::Null || field == Field::Blob;
    }
    return false;
}

// Which of the cells (their ids) lie in range and in the longest run of increasing ids among
// those that do: the ids a damaged cell does not disturb.
std::vector<bool> InOrder(const std::vector<LeafCell>& cells, const RowRange& range) {
    std::vector<bool> ordered(cells.size(), false);
    std::vector<size_t> tails;                   // the cell ending the best run of each length
    std::vector<long> before(cells.size(), -1);  // the cell before each in its run
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!range.Holds(cells[i].rowid)) continue;
        auto at = std::lower_bound(tails.begin(), tails.end(), cells[i].rowid,
                                   [&cells](size_t t, int64_t id) { return cells[t].rowid < id; });
        if (at != tails.begin()) before[i] = long(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    for (long i = tails.empty() ? -1 : long(tails.back()); i >= 0; i = before[size_t(i)]) ordered[size_t(i)] = true;
    return ordered;
}

}  // namespace

ValueKind KindOfDeclaredType(const std::string& type) {
    // (its ASCII letters folded as names are: the locale's case is not SQL's)
    const std::string folded = FoldedName(type);
    if (Contains(folded, "int") || Contains(folded, "real") || Contains(folded, "floa") || Contains(folded, "doub") ||
        Contains(folded, "num") || Contains(folded, "dec"))
        return ValueKind::Number;
    if (Contains(folded, "char") || Contains(folded, "clob") || Contains(folded, "text")) return ValueKind::Text;
    if (Contains(folded, "blob")) return ValueKind::Blob;
    return ValueKind::Any;
}

bool RowShape::Fits(const std::vector<uint64_t>& serialTypes) const {
    if (serialTypes.size() < leastFields || serialTypes.size() > kinds.size()) return false;
    for (size_t i = 0; i < serialTypes.size(); ++i)
        if (!KindFits(kinds[i], serialTypes[i])) return false;
    return true;
}

size_t LeafCells::Fitting(const RowShape& shape) const {
    size_t fit = 0;
    for (const std::vector<uint64_t>& types : m_types)
        if (!types.empty() && shape.Fits(types)) ++fit;
    return fit;
}

PageTrees::PageTrees(const PageFile& file)
    : m_file(file),
      m_use(size_t(file.PageCount()) + 1, Use::Untaken),
      m_seenBy(size_t(file.PageCount()) + 1, 0),
      m_readsLeft(kReadsPerPage * file.PageCount() + kReadsBesides) {}

bool PageTrees::Read(PageNumber n, std::vector<unsigned char>& page) {
    if (m_readsLeft == 0) return false;
    --m_readsLeft;
    return m_file.Read(n, page);
}

bool PageTrees::Takeable(int64_t n) const {
    return n >= 1 && n <= int64_t(m_file.PageCount()) && PageNumber(n) != m_file.LockPage() &&
           m_use[size_t(n)] == Use::Untaken;
}

void PageTrees::ReadLeaf(const std::vector<unsigned char>& page, const TablePage& table, LeafCells& leaf) const {
    leaf = LeafCells();
    const unsigned usable = m_file.UsableSize();
    for (unsigned at : table.cells) {
        LeafCell cell;
        if (at == 0 || !ReadLeafCell(page.data(), usable, at, cell)) {
            ++leaf.m_unreadable;
            continue;
        }
        std::vector<uint64_t> types;
        // A record whose header lies partly in overflow pages cannot be told by its page alone.
        if (ReadSerialTypes(page.data() + cell.localAt, cell.localSize, types) && !types.empty())
            ++leaf.m_typed;
        else
            types.clear();
        leaf.m_cells.push_back(cell);
        leaf.m_types.push_back(std::move(types));
    }
}

bool PageTrees::KeysFit(const std::vector<unsigned char>& page, const TablePage& table, const RowRange& range) const {
    size_t keys = 0, fitting = 0;
    for (unsigned at : table.cells) {
        PageNumber child = 0;
        int64_t key = 0;
        if (at == 0 || !ReadInteriorCell(page.data(), m_file.UsableSize(), at, child, key)) continue;
        ++keys;
        if (range.Holds(key)) ++fitting;
    }
    return keys == 0 || 2 * fitting > keys;
}

bool PageTrees::Payload(const std::vector<unsigned char>& page, const LeafCell& cell,
                        std::vector<unsigned char>& payload) {
    payload.assign(page.begin() + cell.localAt, page.begin() + cell.localAt + cell.localSize);
    if (cell.overflow == 0) return payload.size() == cell.payloadSize;
    const unsigned usable = m_file.UsableSize();
    // A payload longer than the whole file: a damaged length.
    if (cell.payloadSize > uint64_t(m_file.PageCount()) * usable) return false;
    std::vector<PageNumber> taken;
    PageNumber next = cell.overflow;
    bool whole = true;
    while (payload.size() < cell.payloadSize) {
        if (!Takeable(next) || !Read(next, m_overflow)) {
            whole = false;
            break;
        }
        m_use[next] = Use::Overflow;
        taken.push_back(next);
        const size_t part = size_t(std::min<uint64_t>(cell.payloadSize - payload.size(), usable - kOverflowNextBytes));
        payload.insert(payload.end(), m_overflow.begin() + kOverflowNextBytes,
                       m_overflow.begin() + kOverflowNextBytes + long(part));
        next = ReadBigEndian(m_overflow.data(), 4);
    }
    // A chain that ends too soon, runs into a page taken or leaves the file holds pages of
    // others, or none: they are given back.
    if (!whole)
        for (PageNumber n : taken) m_use[n] = Use::Untaken;
    return whole;
}

void PageTrees::GiveRows(const std::vector<unsigned char>& page, const LeafCells& leaf, const RowRange& range,
                         const RowSink& sink) {
    const std::vector<bool> ordered = InOrder(leaf.m_cells, range);
    for (size_t i = 0; i < leaf.m_unreadable; ++i) sink(PageRow());
    for (size_t i = 0; i < leaf.m_cells.size(); ++i) {
        PageRow row;
        row.rowid = leaf.m_cells[i].rowid;
        row.inOrder = ordered[i];
        if (Payload(page, leaf.m_cells[i], m_payload)) row.payload = &m_payload;
        sink(row);
    }
}

void PageTrees::Walk(int64_t root, const RowShape& shape, std::vector<RowRange>& lost, const RowSink& sink) {
    struct Pending {
        int64_t page;
        RowRange range;
    };
    std::vector<Pending> pending = {{root, RowRange()}};
    std::vector<unsigned char> page;
    TablePage table;
    LeafCells leaf;
    // What the walk lost and took, and whether it met pages of a tree of another shape.
    std::vector<RowRange> missed;
    std::vector<PageNumber> taken;
    bool tookLeaf = false, metOthers = false;
    ++m_walks;
    while (!pending.empty()) {
        const Pending p = pending.back();
        pending.pop_back();
        // (a page this walk met already and did not take is not read again)
        const bool seen = Takeable(p.page) && m_seenBy[size_t(p.page)] == m_walks;
        if (Takeable(p.page)) m_seenBy[size_t(p.page)] = m_walks;
        if (seen || !Takeable(p.page) || !Read(PageNumber(p.page), page) ||
            !ReadTablePage(page.data(), m_file.UsableSize(), PageNumber(p.page), table)) {
            missed.push_back(p.range);
            continue;
        }
        if (table.leaf) {
            ReadLeaf(page, table, leaf);
            size_t inRange = 0;
            for (const LeafCell& c : leaf.m_cells) inRange += p.range.Holds(c.rowid) ? 1 : 0;
            if (!leaf.MostlyFit(shape) || 2 * inRange < leaf.m_cells.size()) {
                metOthers = true;
                missed.push_back(p.range);
                continue;
            }
            m_use[size_t(p.page)] = Use::Tree;
            tookLeaf = true;
            GiveRows(page, leaf, p.range, sink);
            continue;
        }
        if (!KeysFit(page, table, p.range)) {
            metOthers = true;
            missed.push_back(p.range);
            continue;
        }
        m_use[size_t(p.page)] = Use::Tree;
        taken.push_back(PageNumber(p.page));
        // The children, each with the run of ids its key closes; pushed last first, so that the
        // rows come in the order of their ids. A cell that cannot be read loses its child, whose
        // ids lie before the next key read.
        std::vector<Pending> children;
        int64_t after = p.range.after;
        bool unread = false;
        for (unsigned at : table.cells) {
            PageNumber child = 0;
            int64_t key = 0;
            if (at == 0 || !ReadInteriorCell(page.data(), m_file.UsableSize(), at, child, key)) {
                unread = true;
                continue;
            }
            RowRange range;
            range.after = after;
            range.upTo = std::min(key, p.range.upTo);
            if (unread) missed.push_back(range);
            unread = false;
            children.push_back({child, range});
            after = std::max(after, range.upTo);
        }
        RowRange last;
        last.after = after;
        last.upTo = p.range.upTo;
        if (unread) missed.push_back(last);
        children.push_back({table.rightChild, last});
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    if (!tookLeaf && metOthers) {
        // Not one leaf of the table's shape, and leaves of another's: the root is none of the
        // table's (a tree listed for two tables, a root page named wrong). Its pages are left for
        // the table whose rows they hold, and the table's own rows, wherever they are, are lost
        // only when none is found.
        for (PageNumber n : taken) m_use[n] = Use::Untaken;
        lost.push_back(RowRange());
        return;
    }
    lost.insert(lost.end(), missed.begin(), missed.end());
}

bool PageTrees::FirstLeafUnder(int64_t root, const RowShape& shape, FirstLeaf& first) {
    std::vector<unsigned char> page;
    TablePage table;
    int64_t n = root;
    // (a tree is a few levels deep; a list of first children going on is none)
    for (int depth = 0; depth < kDeepestTree; ++depth) {
        // (read outside the walks' bound of reads: a look reads a few pages, and its caller looks
        // at a few trees)
        if (!Takeable(n) || !m_file.Read(PageNumber(n), page) ||
            !ReadTablePage(page.data(), m_file.UsableSize(), PageNumber(n), table))
            return false;
        if (table.leaf) {
            LeafCells leaf;
            ReadLeaf(page, table, leaf);
            first.levels = size_t(depth);
            first.typed = leaf.Typed();
            first.fitting = leaf.Fitting(shape);
            return true;
        }
        n = table.rightChild;
        for (unsigned at : table.cells) {
            PageNumber child = 0;
            int64_t key = 0;
            if (at != 0 && ReadInteriorCell(page.data(), m_file.UsableSize(), at, child, key)) {
                n = child;
                break;
            }
        }
    }
    return false;
}

bool PageTrees::TakenByTree(int64_t page) const {
    return page >= 1 && page <= int64_t(m_file.PageCount()) && m_use[size_t(page)] == Use::Tree;
}

void PageTrees::TakeFreePages() {
    const size_t leavesPerTrunk = (m_file.UsableSize() - kTrunkHeaderBytes) / 4;
    std::vector<unsigned char> trunk;
    for (PageNumber n = m_file.FreelistTrunk(); Takeable(n) && Read(n, trunk); n = ReadBigEndian(trunk.data(), 4)) {
        m_use[n] = Use::FreeList;
        const size_t leaves = std::min<size_t>(ReadBigEndian(trunk.data() + 4, 4), leavesPerTrunk);
        for (size_t i = 0; i < leaves; ++i) {
            const PageNumber leafPage = ReadBigEndian(trunk.data() + kTrunkHeaderBytes + 4 * i, 4);
            if (Takeable(leafPage)) m_use[leafPage] = Use::FreeList;
        }
    }
}

void PageTrees::ReadLooseLeaves(const std::function<int(const LeafCells&)>& choose,
                                const std::function<void(int, const PageRow&)>& sink) {
    std::vector<unsigned char> page;
    TablePage table;
    LeafCells leaf;
    // The first page is the list of tables' own, whatever it holds.
    for (PageNumber n = 2; n <= m_file.PageCount() && n != 0; ++n) {
        if (!Takeable(n) || !Read(n, page) || !ReadTablePage(page.data(), m_file.UsableSize(), n, table) || !table.leaf)
            continue;
        ReadLeaf(page, table, leaf);
        const int chosen = choose(leaf);
        if (chosen < 0) continue;
        m_use[n] = Use::Tree;
        RowRange none;
        none.after = none.upTo = 0;  // no run: the rows' ids are their own
        GiveRows(page, leaf, none, [&sink, chosen](const PageRow& row) { sink(chosen, row); });
    }
}

}  // namespace kestrum_opening
