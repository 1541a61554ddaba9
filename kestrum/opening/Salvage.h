// Copying what can be read of a damaged database into a fresh one. The damaged file is read as
// data, page by page, through its descriptor: nothing it stores is run, and SQLite never reads
// it (a definition's columns are asked of SQLite on a database of its own, Definition.h). The
// store's tables are made from the store's own definitions, any other table from the names of its
// columns alone; indexes, triggers, views and virtual tables are never made. Of the entries of the
// list of tables that are one name, one table is made: for a store table's name, the entry whose
// rows read as the store's; the rows of the others are counted, not copied. Each table's rows are
// read from its tree of pages, each page at most once; rows on pages no tree reaches are given to
// the store table whose rows they are shaped like. It always ends, in time growing with the
// file's pages, and the rows it copies never take the copy past the file's size and 1 MiB (a row
// that would is not copied, and is counted lost). The store's indexes, made again in the working
// copy afterwards, add a bounded multiple of that (Examination.h).
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace kestrum_opening {

struct SalvageReport {
    long long rowsCopied = 0;  // rows the copy holds
    // Of them, rows found on pages that no table's tree reached (their place in the tree lost).
    long long rowsFromLostPages = 0;
    // Rows found whose content could not be read, whose row id another row holds, or that the
    // copy could not take.
    long long rowsLost = 0;
    // Pages of a table's tree that could not be read and whose rows were not found elsewhere:
    // each held rows of the table, how many is unknown.
    long long pagesLost = 0;
    // Entries of the file's list of tables that could not be read.
    long long schemaEntriesLost = 0;
    // Tables of which nothing could be read or that could not be made again.
    std::vector<std::string> tablesLost;
    // Schema objects left out of the copy: "trigger t1", "view v", "index i", "table t", ...
    std::vector<std::string> leftOut;
    // Rows of the tables left out that SQLite takes for a store table (their names in other
    // letters, or cut at a NUL byte), another entry being taken for it or their name being none
    // the store makes: not lost (the file keeps them), but not in the copy.
    long long rowsSetAside = 0;
    bool AnythingLost() const { return rowsLost > 0 || pagesLost > 0 || !tablesLost.empty(); }
};

// Copies into destination (a new, empty database on a connection hardened to write a copy) what
// can be read of the database file open at fd (read from its start; never written, nor its place
// in the file moved). 0, or -1 with the reason in why: no page of a database can be found in the
// file, or the copy cannot be written.
int SalvageFile(int fd, sqlite3* destination, SalvageReport& report, std::string& why);

}  // namespace kestrum_opening
