// The examination of a drawing's file (its header, every page, the objects of its schema) and the
// working copy written from what it found: the two steps both ways of opening a file share
// (WorkingCopy.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestrum/opening/Connection.h"
#include "kestrum/opening/Findings.h"

namespace kestrum_opening {

class DrawingFile;

// What the examination of a file found, with the connection it read the file through.
struct Examination {
    bool headerDamaged = false;
    bool pagesDamaged = false;
    // Objects the store never makes (left out of the copy); a virtual table among them can be left
    // out only of a copy made row by row (dropping one would run the code of its kind).
    std::vector<CheckFindings::Object> foreign;
    bool virtualTable = false;
    // An entry of its list of tables is read by SQLite otherwise than it stands: a text holding a
    // NUL byte, at which SQLite takes it to end (it names the object otherwise than the entry
    // does), a type in capitals (an object that a DROP would leave in the list), or a name another
    // entry bears too (SQLite takes the first it lists). The file is read as data, page by page,
    // where every name is read whole (Names.h) and one table of each name is taken (Salvage.h).
    bool listMisread = false;
    // Its list of tables holds more entries than any drawing's (ListOfTables.h): read page by page,
    // never given to SQLite, whose every step over such a list grows with its length.
    bool listTooLong = false;
    // Expressions stored in it that SQLite would evaluate when it checks or reads rows: generated
    // columns (named, as the findings name them), or a CHECK. Found from its definitions alone,
    // before any row is read: the file is read as data, row by row, and none of them is made.
    std::vector<CheckFindings::Object> expressions;
    bool storedExpression = false;
    // The descriptor of the file examined (held by its DrawingFile).
    int fd = -1;
    // Open in a read transaction on the file; none for
    // a file whose header is damaged or whose list of tables is misshapen or too long, which only
    // the salvage reads, page by page.
    Connection source;

    bool NeedsCopy() const {
        return headerDamaged || pagesDamaged || listMisread || listTooLong || storedExpression || !foreign.empty();
    }
};

// Examines drawing through its descriptor. Its list of tables is counted page by page first
// (ListOfTables.h): a file whose header is damaged, or whose list is misshapen (pagesDamaged) or
// longer than kLongestListOfTables (listTooLong), is not given to SQLite at all. Its definitions
// are then read for stored expressions (storedExpression); a file holding one has none of its
// rows checked or read by SQLite. 0, or -1 with
// why: it is no database, or it cannot be read.
int Examine(const DrawingFile& drawing, Examination& e, std::string& why);

// Whether the store's indexes in the file examined give the rows they say (Indexes.h); a file that
// needs a copy (NeedsCopy) is not asked.
bool ExaminedIndexesSound(const Examination& e);

// The most entries the list of tables of a file given to SQLite holds: a drawing the store writes
// holds a handful, and every step SQLite takes over the list (loading it, dropping an object from
// it) reads it whole.
constexpr unsigned long long kLongestListOfTables = 2000;
// The most objects the store never makes that are dropped from a copy of the file's pages, each
// drop reading the list again; a copy that would leave out more is made row by row.
constexpr size_t kMostObjectsDropped = 32;

// How large a working copy may grow, the store's indexes made again included: its pages (a page
// copy) or rows (a salvage, which holds them to the file's size and a little, see Salvage.h) are no
// more than the file, and the indexes hold each of a cell's four numbers three times over, with
// what each entry takes besides. A drawing the store wrote holds its indexes already (its copy is
// about its size); one whose indexes were left out grows about four times over at most when its
// keys are the store's numbers. Only keys of another kind (long texts or blobs, each index entry
// spilling into a page of its own) take more, and such a copy is not written. The file is the one
// examined: where the drawing's own journal was played, the file with it played, which is no
// larger than the drawing and the journal together (a journal claiming more is never played,
// JournalBounds.h).
constexpr long long kWorkingCopyGrowth = 5;
constexpr long long kWorkingCopySlackBytes = 2LL << 20;
constexpr long long WorkingCopyBound(long long fileBytes) {
    return kWorkingCopyGrowth * fileBytes + kWorkingCopySlackBytes;
}

// Writes the working copy of what e found into the empty file open as copyFd: page by page when the pages are sound
// (the objects the store never makes dropped, kMostObjectsDropped at most), otherwise every row that can be read from
// its pages (Salvage.h); the store's indexes made again, the whole held within WorkingCopyBound of the file examined;
// findings (what was found added to them) stored in it. path names the drawing in messages. ZPD_COPY_OK, or
// ZPD_COPY_READ_FAILED (nothing of a drawing can be read) or ZPD_COPY_WRITE_FAILED (the copy cannot be written, or
// would grow past its bound), with why.
int WriteWorkingCopy(const char* path, Examination& e, int copyFd, CheckFindings& findings, std::string& why);

// Says on standard error what of the drawing at path was left out of its copy: the objects named
// in findings, and how many more there were.
void SayLeftOut(const char* path, const CheckFindings& findings);

}  // namespace kestrum_opening
