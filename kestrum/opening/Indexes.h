// The indexes of the store's tables, which nothing of a file is trusted to hold as they should be:
// each tree of a file may be sound by itself (SQLite's quick check reads every page) and still not
// be the index it is named as (two root pages swapped, say), and then the store would find in it
// rows that are not there and miss those that are. A working copy has them made again, from the
// store's own definitions and the rows; a sound file opened in place has them compared with the
// rows at their ends, and made again in place when they differ.
#pragma once

struct sqlite3;

namespace kestrum_opening {

// Drops every index of the store's tables in db and makes the store's own again from their
// definitions and the rows (the indexes of the tables' keys made again from the rows too). An
// index whose table lacks a column of it (an older file) is left to the store's upgrade. An
// SQLite result code.
int MakeStoreIndexesAgain(sqlite3* db);

// Whether every index of the store's tables in db gives, at both of its ends, rows the table
// holds as the index says (a few entries each, read in the index's order and found again by row
// id). False when one does not, or cannot be read.
bool StoreIndexesMatchRows(sqlite3* db);

}  // namespace kestrum_opening
