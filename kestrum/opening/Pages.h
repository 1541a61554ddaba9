// The pages of an SQLite database file, read as data through its descriptor, as the file format
// lays them out: the page size, the bytes of each page in use and the text encoding taken from
// the header or, where the header's are damaged, settled from the pages themselves; each page read
// with pread (the file is never mapped: a file cut short while it is read gives pages that cannot
// be read, never a fault); the b-tree pages of tables told from any other, their header and cell
// pointers checked against the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrum_opening {

typedef uint32_t PageNumber;

enum class TextEncoding { Utf8, Utf16le, Utf16be };

class PageFile {
public:
    // The pages of the database file open at fd as its size is now; null, with the reason in why,
    // when no page size finds a b-tree page in it.
    static std::unique_ptr<PageFile> Open(int fd, std::string& why);

    PageNumber PageCount() const { return m_pageCount; }
    unsigned PageSize() const { return m_pageSize; }
    // The bytes of each page that hold its content (the rest is reserved).
    unsigned UsableSize() const { return m_usableSize; }
    TextEncoding Encoding() const { return m_encoding; }
    // The first page of the list of free pages, as the header says (0 for none).
    PageNumber FreelistTrunk() const { return m_freelistTrunk; }
    // The page SQLite never uses (it holds the file's locks), or 0 when the file does not reach it.
    PageNumber LockPage() const { return m_lockPage; }
    long long FileSize() const { return m_fileSize; }
    // Whether n names a page of the file.
    bool Holds(PageNumber n) const { return n >= 1 && n <= m_pageCount; }

    // Reads page n into page (resized to PageSize()); false when it cannot be read whole.
    bool Read(PageNumber n, std::vector<unsigned char>& page) const;

private:
    PageFile() = default;
    int m_fd = -1;
    long long m_fileSize = 0;
    unsigned m_pageSize = 0, m_usableSize = 0;
    PageNumber m_pageCount = 0, m_freelistTrunk = 0, m_lockPage = 0;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

// Where the b-tree header of page n begins (after the file header on the first page).
inline unsigned BtreeHeaderAt(PageNumber n) { return n == 1 ? 100u : 0u; }

// A b-tree page of a table, as its header and cell pointers say.
struct TablePage {
    bool leaf = false;
    // Offsets of the cells in the page, in their order; 0 for a pointer outside the cells' area.
    std::vector<unsigned> cells;
    PageNumber rightChild = 0;  // interior pages: the child holding the rows after the last cell's
};

// Reads page n (usable bytes of it) as a b-tree page of a table; false when it is no such page:
// another kind, a header or pointer array that does not fit in it, most of its cell pointers
// outside the cells' area.
bool ReadTablePage(const unsigned char* page, unsigned usable, PageNumber n, TablePage& out);

}  // namespace kestrum_opening
