// The list of tables counted page by page (see ListOfTables.h): a walk with its own stack of pages
// to read (never recursion: the list's depth is the file's to choose), each page marked as it is
// reached.
#include "kestrum/opening/ListOfTables.h"

#include <vector>

#include "kestrum/files/Header.h"
#include "kestrum/opening/Records.h"
#include "media/ReadWhole.h"

namespace kestrum_opening {

using kestrum_files::kDatabaseHeaderBytes;
using kestrum_files::PageLayout;
using kestrum_files::ReadPageLayout;

namespace {

// The first page of the file, where the list starts.
const PageNumber kListRoot = 1;

ListOfTables Misshapen(ListOfTables list, PageNumber page, const std::string& what) {
    list.shape = ListOfTables::Shape::Misshapen;
    list.why = "its list of tables is misshapen: page " + std::to_string(page) + " of it " + what;
    return list;
}

}  // namespace

ListOfTables CountListOfTables(const PageFile& file, uint64_t mostEntries) {
    ListOfTables list;
    std::vector<bool> reached(size_t(file.PageCount()) + 1, false);
    std::vector<PageNumber> pending = {kListRoot};
    std::vector<unsigned char> page;
    TablePage table;
    // The payload of the entries together: in a file SQLite wrote, each byte of it lies on one page.
    const uint64_t fileContent = uint64_t(file.PageCount()) * file.UsableSize();
    uint64_t payload = 0;
    while (!pending.empty()) {
        const PageNumber n = pending.back();
        pending.pop_back();
        if (!file.Holds(n) || n == file.LockPage()) return Misshapen(list, n, "is a page the file does not hold");
        if (reached[n]) return Misshapen(list, n, "is reached twice");
        reached[n] = true;
        ++list.pagesRead;
        if (!file.Read(n, page) || !ReadTablePage(page.data(), file.UsableSize(), n, table))
            return Misshapen(list, n, "is no page of a table's tree");
        for (unsigned at : table.cells) {
            LeafCell cell;
            PageNumber child = 0;
            int64_t key = 0;
            if (at == 0 || (table.leaf ? !ReadLeafCell(page.data(), file.UsableSize(), at, cell)
                                       : !ReadInteriorCell(page.data(), file.UsableSize(), at, child, key)))
                return Misshapen(list, n, "holds a cell that does not fit in it");
            if (!table.leaf) {
                pending.push_back(child);
                continue;
            }
            if (cell.payloadSize > fileContent - payload)
                return Misshapen(list, n, "holds entries longer than the file");
            payload += cell.payloadSize;
            if (++list.entries > mostEntries) {
                list.shape = ListOfTables::Shape::Longer;
                return list;
            }
        }
        if (!table.leaf) pending.push_back(table.rightChild);
    }
    return list;
}

ListOfTables CountListOfTables(int fd, uint64_t mostEntries) {
    std::string why;
    const std::unique_ptr<PageFile> file = PageFile::Open(fd, why);
    if (file == nullptr) return Misshapen(ListOfTables(), kListRoot, "cannot be read: " + why);
    unsigned char header[kDatabaseHeaderBytes];
    if (!media::readWhole(fd, 0, header, sizeof header).whole())
        return Misshapen(ListOfTables(), kListRoot, "cannot be read");
    const PageLayout layout = ReadPageLayout(header);
    if (file->PageSize() != layout.pageSize || file->UsableSize() != layout.pageSize - layout.reservedBytes)
        return Misshapen(ListOfTables(), kListRoot, "is not laid out as the file's header says");
    return CountListOfTables(*file, mostEntries);
}

}  // namespace kestrum_opening
