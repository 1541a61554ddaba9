// Whether what playing a journal beside a drawing would make of it stays within what the two files
// truly hold. SQLite believes a journal's numbers: a rollback journal's header sets the file's size
// to the page count it claims (the file is cut or extended to it), and a log's frames write pages
// at the numbers they give and set the size their commits claim. A journal that is the drawing's
// own can claim no more than the file and the journal hold between them: a rollback journal holds
// every page its transaction cut off, a log every page its transactions added. So a journal is
// played only when its header (and, for a log, each frame's header) read as data says so: its page
// size is the file's, its sector size and record count fit in it, and no page it would make lies
// beyond the file's size plus its own. Only headers are read, each once: the time to judge is
// bounded by the journal's size.
#pragma once

#include <sys/stat.h>

namespace kestrum_opening {

// Whether the journal open as journalFd (of status journal; a log when isLog) stays, once played,
// within a drawing of drawingBytes bytes whose page size is drawingPageSize (0 where it is not
// known: then any page size SQLite writes is taken, the bound in bytes all the same), as said
// above. A journal whose first byte is 0 is one SQLite never plays (it is no hot journal), and
// stays within.
bool PlayStaysWithin(int journalFd, const struct stat& journal, bool isLog, long long drawingBytes,
                     unsigned drawingPageSize);

// The page size the header of the drawing open as fd (of status drawing) gives, read through that
// descriptor; 0 where it gives none: too short to have a header (the journal of a new drawing's
// first write), a page size SQLite never writes (a first page a crash tore, which its journal puts
// back) or a header that cannot be read. (Never a descriptor opened for the purpose: closing one
// would drop the locks SQLite holds on the file.)
unsigned DrawingPageSize(int fd, const struct stat& drawing);

}  // namespace kestrum_opening
