// The pages of a database file read as data (see Pages.h). The page size is the one under which
// most of the file's first pages read as b-tree pages: the header's, unless it is damaged.
#include "kestrum/opening/Pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "kestrum/files/Header.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

using kestrum_files::kDatabaseHeaderBytes;
using kestrum_files::PageLayout;
using kestrum_files::ReadBigEndian;
using kestrum_files::ReadPageLayout;

namespace {

// The kinds of b-tree page, as their first byte says.
enum : unsigned char { kIndexInterior = 2, kTableInterior = 5, kIndexLeaf = 10, kTableLeaf = 13 };
// Bytes of a b-tree page header: leaves, and interior pages (with their right child).
const unsigned kLeafHeaderBytes = 8;
const unsigned kInteriorHeaderBytes = 12;
// The fewest bytes a page's content holds, whatever is reserved (SQLite's own limit).
const unsigned kLeastUsableBytes = 480;
// The byte offset of the page SQLite keeps for its locks.
const long long kLockByteOffset = 1LL << 30;
// How much of the file the page size is settled from, when the header's does not do.
const long long kSettlingBytes = 4LL << 20;

// The cell pointer at `at`, or 0 when it points outside the cells' area (between the end of the
// pointer array and the end of the usable bytes). Read leniently (but for telling a page size)
// as SQLite reads it: the bits above the page size are not looked at.
unsigned CellAt(const unsigned char* page, unsigned usable, unsigned at, unsigned pointersEnd, bool strict) {
    unsigned cell = ReadBigEndian(page + at, 2);
    unsigned pageSize = 512;
    while (pageSize < usable) pageSize *= 2;
    if (!strict) cell &= pageSize - 1;
    return cell >= pointersEnd && cell < usable ? cell : 0;
}

// The kind of b-tree page at page (usable bytes, its header at `header`), or 0 when it is none:
// its pointer array must fit in the page, and its cell pointers lie between the end of the array
// and the end of the usable bytes, all of them (strict), or most of them.
unsigned char BtreeKind(const unsigned char* page, unsigned usable, unsigned header, bool strict) {
    if (header + kInteriorHeaderBytes > usable) return 0;
    const unsigned char kind = page[header];
    if (kind != kIndexInterior && kind != kTableInterior && kind != kIndexLeaf && kind != kTableLeaf) return 0;
    const unsigned headerBytes = kind == kTableLeaf || kind == kIndexLeaf ? kLeafHeaderBytes : kInteriorHeaderBytes;
    const unsigned cells = ReadBigEndian(page + header + 3, 2);
    const unsigned pointersEnd = header + headerBytes + 2 * cells;
    if (pointersEnd > usable) return 0;
    unsigned inside = 0;
    for (unsigned i = 0; i < cells; ++i)
        if (CellAt(page, usable, header + headerBytes + 2 * i, pointersEnd, strict) != 0) ++inside;
    return inside == cells || (!strict && 2 * inside > cells) ? kind : 0;
}

// How many of the pages in the first bytes of a file read as b-tree pages under a layout.
int BtreePagesUnder(const std::vector<unsigned char>& start, unsigned pageSize, unsigned usable) {
    int found = 0;
    for (size_t at = 0; at + pageSize <= start.size(); at += pageSize)
        if (BtreeKind(&start[at], usable, at == 0 ? BtreeHeaderAt(1) : 0, true) != 0) ++found;
    return found;
}

}  // namespace

std::unique_ptr<PageFile> PageFile::Open(int fd, std::string& why) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "the file cannot be read as a database";
        return nullptr;
    }
    std::vector<unsigned char> start(size_t(std::min<long long>(st.st_size, kSettlingBytes)));
    const media::WholeRead read = media::readWhole(fd, 0, start.data(), start.size());
    if (read.ending == media::WholeRead::Ending::Failed) {
        why = std::string("the file cannot be read: ") + std::strerror(read.error);
        return nullptr;
    }
    // (a file that ends before the size examined is as short as what it holds)
    if (start.size() < kDatabaseHeaderBytes || !read.whole()) {
        why = "the file is too short for a database";
        return nullptr;
    }
    const PageLayout header = ReadPageLayout(start.data());

    // The layout under which most of the first pages read as b-tree pages; the header's when
    // no other does better.
    unsigned pageSize = 0, usable = 0;
    int best = 0;
    auto consider = [&](unsigned size, unsigned reserved) {
        if (size < reserved + kLeastUsableBytes) return;
        const int found = BtreePagesUnder(start, size, size - reserved);
        if (found > best) best = found, pageSize = size, usable = size - reserved;
    };
    if (header.pageSize != 0) {
        consider(header.pageSize, header.reservedBytes);
        consider(header.pageSize, 0);
    }
    for (unsigned size = 512; size <= 65536; size *= 2) consider(size, 0);
    if (pageSize == 0) {
        why = "no page of a database can be found in the file";
        return nullptr;
    }
    std::unique_ptr<PageFile> file(new PageFile);
    file->m_fd = fd;
    file->m_fileSize = st.st_size;
    file->m_pageSize = pageSize;
    file->m_usableSize = usable;
    file->m_pageCount = PageNumber(std::min<long long>(st.st_size / pageSize, UINT32_MAX));
    file->m_freelistTrunk = header.freelistTrunk;
    file->m_encoding = header.textEncoding == 2   ? TextEncoding::Utf16le
                       : header.textEncoding == 3 ? TextEncoding::Utf16be
                                                  : TextEncoding::Utf8;
    if (st.st_size > kLockByteOffset) file->m_lockPage = PageNumber(kLockByteOffset / pageSize + 1);
    return file;
}

bool PageFile::Read(PageNumber n, std::vector<unsigned char>& page) const {
    page.resize(m_pageSize);
    // A page the file ends in, or one that cannot be read, is a page that cannot be read.
    return Holds(n) &&
           media::readWhole(m_fd, (unsigned long long)(n - 1) * m_pageSize, page.data(), m_pageSize).whole();
}

bool ReadTablePage(const unsigned char* page, unsigned usable, PageNumber n, TablePage& out) {
    const unsigned header = BtreeHeaderAt(n);
    const unsigned char kind = BtreeKind(page, usable, header, false);
    if (kind != kTableLeaf && kind != kTableInterior) return false;
    out.leaf = kind == kTableLeaf;
    const unsigned headerBytes = out.leaf ? kLeafHeaderBytes : kInteriorHeaderBytes;
    const unsigned cells = ReadBigEndian(page + header + 3, 2);
    const unsigned pointersEnd = header + headerBytes + 2 * cells;
    out.cells.resize(cells);
    for (unsigned i = 0; i < cells; ++i) {
        out.cells[i] = CellAt(page, usable, header + headerBytes + 2 * i, pointersEnd, false);
    }
    out.rightChild = out.leaf ? 0 : ReadBigEndian(page + header + 8, 4);
    return true;
}

}  // namespace kestrum_opening
