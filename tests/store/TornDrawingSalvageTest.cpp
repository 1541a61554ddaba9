// A drawing torn in the middle of a commit and opened without its journal (moved without it, say)
// is salvaged with every cell row a page of the torn file still holds. The store is killed before
// each write it makes into the drawing during one commit, in turn; the journal it left is removed;
// the drawing is opened in place. What the torn file holds is counted page by page from the file
// format alone (never through the library): every whole page that is a leaf of a table, every
// cell on it whose payload can be read whole (its overflow pages within the file) and whose record
// is shaped as a row of the cells' table (four integers and a blob). The mended drawing must hold
// each of those rows. Where the cut commit had overwritten the table's only leaf with the interior
// page of a split whose new leaves it had not written yet (the file then shorter than its header
// says), no page holds the rows: the copy holds none of them, and its opening says rows were
// lost. (SQLite reads the keys of those rows from such a file grown back to its header's length,
// but through a covering index: a cell's pixels lie on the table's leaves alone.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DrawingPages.h"
#include "OpeningFixtures.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const int kCellsAStroke = 3;

struct TornCase {
    const char* name;
    int strokesBefore;  // strokes the drawing holds before the commit that is cut
    size_t noisyBytes;  // bytes of each cell that do not compress (the rest is one value)
    bool grows;         // whether the commit grows the file (the torn file shorter than its header says)
};

const TornCase kCases[] = {
    // the commit writes its cells into the table's one leaf, in place
    {"RowsAddedToTheOneLeaf", 2, 0, false},
    // the commit splits the table's one leaf: its root becomes an interior page over two new leaves
    {"OneLeafSplitInTwo", 3, 300, true},
    // each cell takes overflow pages of its own, the new ones past the file's end
    {"CellsOnOverflowPages", 2, CELL_BYTES, true},
    // a tree of several leaves, the commit adding to its last and growing the file
    {"LeavesUnderAnInteriorPage", 20, 1000, true},
};

std::vector<unsigned char> CellOf(const TornCase& c, int stroke, int cell) {
    std::vector<unsigned char> bytes = store_test::Cell(static_cast<unsigned char>(stroke * 7 + cell));
    unsigned state = unsigned(stroke * 31 + cell);
    for (size_t i = 0; i < c.noisyBytes && i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

// Ends the process before its dieAt-th write into the drawing (0: never), and counts the writes
// into it before its first sync: the pages of the first commit.
class DieAtDrawingWrite : public kestrum_files::DiskEvents {
public:
    DieAtDrawingWrite(const struct stat& drawing, int dieAt) : m_drawing(drawing), m_dieAt(dieAt) {}
    void Writing(int fd, const void*, size_t, off_t) override { Count(fd); }
    void Truncating(int fd, off_t) override { Count(fd); }
    void Synced(int fd) override {
        if (IsDrawing(fd) && m_commitWrites == 0) m_commitWrites = m_writes;
    }
    int CommitWrites() const { return m_commitWrites; }

private:
    bool IsDrawing(int fd) const {
        struct stat st {};
        return fstat(fd, &st) == 0 && st.st_dev == m_drawing.st_dev && st.st_ino == m_drawing.st_ino;
    }
    void Count(int fd) {
        if (IsDrawing(fd) && ++m_writes == m_dieAt) _exit(0);
    }
    struct stat m_drawing;
    int m_dieAt;
    int m_writes = 0, m_commitWrites = 0;
};

// In a child: paints one stroke into the drawing at path (one commit), dying before its dieAt-th
// write into the drawing (0: never). The writes of the commit, or -1 when the child died.
int PaintOneStroke(const TornCase& c, const std::string& path, int dieAt) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) _exit(1);
        static DieAtDrawingWrite* s_die = new DieAtDrawingWrite(st, dieAt);  // (the child ends with it)
        kestrum_files::SetDiskEvents(s_die);
        CDatabase db(path.c_str(), 8000);
        int event = db.GetMaxEventIndex();
        const int stroke = c.strokesBefore;
        RecordStroke(db, event, stroke, kCellsAStroke, [&c, stroke](int cell) { return CellOf(c, stroke, cell); });
        db.WaitFinfishSaving();
        const int writes = s_die->CommitWrites();
        (void)!write(channel[1], &writes, sizeof writes);
        _exit(0);
    }
    close(channel[1]);
    int writes = -1;
    if (read(channel[0], &writes, sizeof writes) != sizeof writes) writes = -1;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return writes;
}

// The big-endian number of `bytes` bytes at p.
uint32_t BigEndian(const unsigned char* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

const unsigned char* At(const std::string& file, size_t offset) {
    return reinterpret_cast<const unsigned char*>(file.data()) + offset;
}

// The page size and page count the header of the file's bytes says.
size_t HeaderPageSize(const std::string& file) {
    const size_t size = BigEndian(At(file, 16), 2);
    return size == 1 ? 65536 : size;
}
size_t HeaderPageCount(const std::string& file) { return BigEndian(At(file, 28), 4); }

// A cell row as CellRows says it, from the fields of its record (four integers and a blob), or ""
// when the record is not shaped so.
std::string CellRowOf(const std::vector<unsigned char>& record) {
    using drawing_pages::VarintAt;
    using drawing_pages::VarintLength;
    if (record.empty()) return std::string();
    const size_t headerEnd = size_t(VarintAt(record.data()));
    size_t at = VarintLength(record.data()), content = headerEnd;
    std::vector<unsigned long long> types;
    while (at < headerEnd && at < record.size() && types.size() <= 5) {
        types.push_back(VarintAt(&record[at]));
        at += VarintLength(&record[at]);
    }
    if (types.size() != 5 || headerEnd > record.size()) return std::string();
    static const size_t kIntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
    std::string row;
    for (size_t f = 0; f < 4; ++f) {
        long long value = 0;
        if (types[f] == 8 || types[f] == 9) {
            value = static_cast<long long>(types[f] - 8);
        } else if (types[f] >= 1 && types[f] <= 6 && content + kIntegerBytes[types[f]] <= record.size()) {
            const size_t bytes = kIntegerBytes[types[f]];
            value = record[content] & 0x80 ? -1 : 0;
            for (size_t i = 0; i < bytes; ++i)
                value = static_cast<long long>(uint64_t(value) << 8 | record[content + i]);
            content += bytes;
        } else {
            return std::string();
        }
        row += std::to_string(value) + "|";
    }
    if (types[4] < 12 || types[4] % 2 != 0 || content + (types[4] - 12) / 2 != record.size()) return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = content; i < record.size(); ++i) row += std::string(1, kHex[record[i] >> 4]) + kHex[record[i] & 15];
    return row;
}

// The cell rows the whole pages of the file hold, read as data, as CellRows says them.
std::set<std::string> CellRowsOnPages(const std::string& file) {
    using drawing_pages::VarintAt;
    using drawing_pages::VarintLength;
    std::set<std::string> rows;
    const size_t pageSize = HeaderPageSize(file), usable = pageSize - *At(file, 20);
    const size_t pages = file.size() / pageSize;
    // The bytes of a payload kept on its leaf, as the file format divides a long one.
    const size_t most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    for (size_t n = 2; n <= pages; ++n) {
        const std::vector<unsigned char> page(At(file, (n - 1) * pageSize), At(file, n * pageSize));
        if (page[0] != 13) continue;  // no leaf of a table
        for (unsigned at : drawing_pages::CellOffsets(page, static_cast<long long>(n))) {
            if (at < 8 || at + 18 > usable) continue;
            const unsigned long long size = VarintAt(&page[at]);
            const size_t rowidAt = at + VarintLength(&page[at]);
            const size_t payloadAt = rowidAt + VarintLength(&page[rowidAt]);
            size_t local = size_t(size);
            if (size > most) {
                local = size_t(least + (size - least) % (usable - 4));
                if (local > most) local = least;
            }
            if (size > pages * usable || payloadAt + local + (local < size ? 4 : 0) > usable) continue;
            std::vector<unsigned char> record(&page[payloadAt], &page[payloadAt] + local);
            size_t next = local < size ? BigEndian(&page[payloadAt + local], 4) : 0;
            while (record.size() < size && next >= 2 && next <= pages) {
                const unsigned char* overflow = At(file, (next - 1) * pageSize);
                const size_t part = std::min<size_t>(size_t(size) - record.size(), usable - 4);
                record.insert(record.end(), overflow + 4, overflow + 4 + part);
                next = BigEndian(overflow, 4);
            }
            if (record.size() != size) continue;  // its overflow pages are not all in the file
            const std::string row = CellRowOf(record);
            if (!row.empty()) rows.insert(row);
        }
    }
    return rows;
}

class TornDrawing : public ::testing::TestWithParam<TornCase> {};

}  // namespace

TEST_P(TornDrawing, OpenedWithoutItsJournalKeepsEveryCellRowItsPagesHold) {
    const TornCase& c = GetParam();
    TempDir dir;
    const std::string pristine = dir.file("pristine.qvdb");
    {
        CDatabase db(pristine.c_str(), 8000);
        ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
        int event = 0;
        for (int s = 0; s < c.strokesBefore; ++s)
            RecordStroke(db, event, s, kCellsAStroke, [&c, s](int cell) { return CellOf(c, s, cell); });
        db.WaitFinfishSaving();
    }
    fs::remove(pristine + "-journal");
    const std::vector<std::string> committed = CellRows(pristine);
    ASSERT_EQ(committed.size(), size_t(c.strokesBefore * kCellsAStroke));
    // The commit whole, to count its writes into the drawing.
    const std::string whole = dir.file("whole.qvdb");
    fs::copy_file(pristine, whole);
    const int commitWrites = PaintOneStroke(c, whole, 0);
    ASSERT_GT(commitWrites, 1);
    ASSERT_EQ(CellRows(whole).size(), committed.size() + kCellsAStroke);

    size_t held = 0, kept = 0, shorterThanHeader = 0, committedOnNoPage = 0;
    for (int dieAt = 1; dieAt <= commitWrites; ++dieAt) {
        SCOPED_TRACE("killed before write " + std::to_string(dieAt) + " of " + std::to_string(commitWrites) +
                     " into the drawing");
        const std::string folder = dir.file("kill" + std::to_string(dieAt));
        fs::create_directory(folder);
        const std::string path = folder + "/drawing.qvdb";
        fs::copy_file(pristine, path);
        ASSERT_EQ(PaintOneStroke(c, path, dieAt), -1);
        ASSERT_TRUE(HasHotJournal(path));
        fs::remove(path + "-journal");

        const std::string torn = FileBytes(path);
        const std::set<std::string> onPages = CellRowsOnPages(torn);
        if (HeaderPageCount(torn) * HeaderPageSize(torn) > torn.size()) ++shorterThanHeader;

        testing::internal::CaptureStderr();
        int damage = -1;
        {
            CDatabase db(path.c_str(), 8000);
            ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
            damage = db.GetOpeningDamage();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> rows = CellRows(path);
        const std::set<std::string> mended(rows.begin(), rows.end());
        for (const std::string& row : onPages) {
            EXPECT_EQ(mended.count(row), 1u)
                << "a row a page of the torn file holds is missing: " << row.substr(0, 40) << "...\n"
                << said;
            kept += mended.count(row);
        }
        held += onPages.size();
        // A row committed before the cut that no page holds any longer is said lost.
        size_t lost = 0;
        for (const std::string& row : committed) lost += onPages.count(row) == 0;
        if (lost > 0) {
            EXPECT_NE(damage & ZPD_DAMAGE_ROWS_LOST, 0) << lost << " committed rows are on no page\n" << said;
            ++committedOnNoPage;
        }
    }
    EXPECT_EQ(kept, held);
    if (c.grows) {
        EXPECT_GT(shorterThanHeader, 0u) << "no kill left the file shorter than its header says";
    }
    std::printf(
        "%s: killed at each of %d writes: %zu of %zu rows the torn files' pages held kept; %zu torn files "
        "shorter than their header says; %zu holding no page of a committed row\n",
        c.name, commitWrites, kept, held, shorterThanHeader, committedOnNoPage);
}

INSTANTIATE_TEST_SUITE_P(Commits, TornDrawing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TornCase>& info) { return info.param.name; });
