// The list of tables of a database file (the tree of a table's pages that starts on its first
// page) counted as data, page by page, before SQLite is given the file. SQLite reads the whole list
// whenever it is first asked anything of a file, however long it is, and reads a page of it as
// often as the list reaches it: a list whose interior pages point at one another is read without
// end. The count reads each page of the list once at most, in the layout SQLite reads it in (the
// header's), and stops at the first page it reaches twice, or that is none of a table's tree in the
// file, and as soon as the list holds more entries than it is asked about: its work is bounded by
// the pages of the file, whatever the list holds.
#pragma once

#include <cstdint>
#include <string>

#include "kestrum/opening/Pages.h"

namespace kestrum_opening {

struct ListOfTables {
    enum class Shape {
        Sound,      // every page reached once, each a page of a table's tree; no more entries than asked
        Longer,     // more entries than asked about (counted no further)
        Misshapen,  // a page reached twice, one the file does not hold or that is no table's page
    };
    Shape shape = Shape::Sound;
    uint64_t entries = 0;    // the entries counted
    uint64_t pagesRead = 0;  // the pages read to count them
    std::string why;         // what is misshapen
};

// Counts the entries of the list of tables of file, as far as the first past mostEntries.
ListOfTables CountListOfTables(const PageFile& file, uint64_t mostEntries);

// The same for the database file open at fd, whose header is sound (Header.h): its pages read in
// the layout its header gives them, as SQLite reads them. A file whose pages read better in
// another layout (the one PageFile settles on) holds a list SQLite reads otherwise: misshapen.
ListOfTables CountListOfTables(int fd, uint64_t mostEntries);

}  // namespace kestrum_opening
