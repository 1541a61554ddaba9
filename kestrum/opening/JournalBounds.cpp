// The judgement of a journal's headers against the drawing it would be played into
// (JournalBounds.h), as SQLite's file format lays them out.
#include "kestrum/opening/JournalBounds.h"

#include <cstdint>

#include "kestrum/opening/Header.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

namespace {

// The rollback journal's header: its magic, then (big-endian) the record count, the checksum's
// seed, the database's size in pages before the transaction, the sector size and the page size.
const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
const size_t kJournalHeaderRead = 28;
// A record count that says "every whole record up to the journal's end".
const uint32_t kRecordsToTheEnd = 0xffffffff;
const uint32_t kSmallestSector = 32, kLargestSector = 65536;
// A record: its page number, the page and a checksum.
const uint32_t kRecordOverhead = 8;
// The log's header: magic (either byte order of its checksums), version, page size, checkpoint
// number, two salts, two checksums; each frame's: page number, the database's size in pages
// after a commit (0 for other frames), the two salts, two checksums.
const uint32_t kLogMagic = 0x377f0682, kLogMagicMask = 0xfffffffe;
const size_t kLogHeader = 32, kFrameHeader = 24;

uint32_t Big32(const unsigned char* p) { return ReadBigEndian(p, 4); }

bool PowerOfTwoWithin(uint32_t n, uint32_t least, uint32_t most) {
    return n >= least && n <= most && (n & (n - 1)) == 0;
}

bool ReadAt(int fd, unsigned char* bytes, size_t n, uint64_t offset) {
    return media::readWhole(fd, offset, bytes, n).whole();
}

// Whether the page size a journal gives may be played into a drawing whose own is drawingPage
// (0: not known).
bool SamePageSize(uint32_t page, unsigned drawingPage) {
    return IsPageSize(page) && (drawingPage == 0 || page == drawingPage);
}

// Whether pages of size page, up to page number last, fit within `room` bytes.
bool PagesFit(uint64_t last, uint32_t page, uint64_t room) { return last <= room / page; }

bool RollbackStaysWithin(int fd, uint64_t size, unsigned drawingPage, uint64_t room) {
    unsigned char h[kJournalHeaderRead];
    if (size < sizeof h || !ReadAt(fd, h, sizeof h, 0)) return false;
    for (size_t i = 0; i < sizeof kJournalMagic; ++i)
        if (h[i] != kJournalMagic[i]) return false;
    const uint32_t records = Big32(h + 8), pages = Big32(h + 16), sector = Big32(h + 20);
    // (a page size of 0 is the database's own)
    const uint32_t page = Big32(h + 24) != 0 ? Big32(h + 24) : drawingPage;
    if (!SamePageSize(page, drawingPage) || !PowerOfTwoWithin(sector, kSmallestSector, kLargestSector) || sector > size)
        return false;
    if (records != kRecordsToTheEnd && uint64_t(records) > (size - sector) / (page + kRecordOverhead)) return false;
    return PagesFit(pages, page, room);
}

bool LogStaysWithin(int fd, uint64_t size, unsigned drawingPage, uint64_t room) {
    unsigned char h[kLogHeader];
    if (size < sizeof h || !ReadAt(fd, h, sizeof h, 0) || (Big32(h) & kLogMagicMask) != kLogMagic) return false;
    const uint32_t page = Big32(h + 8);
    if (!SamePageSize(page, drawingPage)) return false;
    // Every frame of the log's present run (its salts the header's), up to the first that is not:
    // SQLite plays none after it.
    for (uint64_t at = kLogHeader; at + kFrameHeader + page <= size; at += kFrameHeader + page) {
        unsigned char f[kFrameHeader];
        if (!ReadAt(fd, f, sizeof f, at)) return false;
        const uint32_t number = Big32(f), commit = Big32(f + 4);
        if (number == 0 || Big32(f + 8) != Big32(h + 16) || Big32(f + 12) != Big32(h + 20)) break;
        if (!PagesFit(number, page, room) || !PagesFit(commit, page, room)) return false;
    }
    return true;
}

}  // namespace

bool PlayStaysWithin(int journalFd, const struct stat& journal, bool isLog, long long drawingBytes,
                     unsigned drawingPageSize) {
    if (journal.st_size <= 0 || drawingBytes < 0) return journal.st_size == 0;
    unsigned char first = 0;
    if (!ReadAt(journalFd, &first, 1, 0)) return false;
    if (!isLog && first == 0) return true;  // (no hot journal: nothing is played)
    const uint64_t size = uint64_t(journal.st_size), room = uint64_t(drawingBytes) + size;
    return isLog ? LogStaysWithin(journalFd, size, drawingPageSize, room)
                 : RollbackStaysWithin(journalFd, size, drawingPageSize, room);
}

unsigned DrawingPageSize(int fd, const struct stat& drawing) {
    unsigned char header[kDatabaseHeaderBytes];
    if (drawing.st_size < off_t(sizeof header) || !ReadAt(fd, header, sizeof header, 0)) return 0;
    return ReadPageLayout(header).pageSize;
}

}  // namespace kestrum_opening
