// What the store's own connection to a drawing may do once the drawing is open. Another program
// may write into an open drawing (a trigger, a view, a table of its own): the connection runs
// none of it (Connection.h turns triggers and views off), and its authorizer lets through only
// what the store's own statements do, on the store's own tables. The list was drawn from every
// statement the store and canvas tests make the store run: anything else, a statement a text of
// the file made its way into included, is refused and fails as a write or a read of the store.
#pragma once

namespace kestrum_opening {

// What follows a store table's name in the name of a table that rows or a table of another
// shape were set aside into, before its number ("LayerUnreadable2").
extern const char kSetAsideMark[];

// Whether name is one of the tables the store writes: a store table (Schema.h), or a table rows
// were set aside into (a store table's name, kSetAsideMark, a number). (The table of what the
// check found, Findings.h, it only reads.)
bool IsStoreOwnTable(const char* name);

// What the store's connection may do, each rule given the two names SQLite gives the action it
// asks about (Connection.cpp's table of actions holds them beside the other connections' rules):
// read a table (the store's own, what the check found, SQLite's schema, the table-describing
// pragmas' tables); call a function (its statements' and SQLite's behind a RENAME); run a pragma
// (read or set one of its own, describe one of its tables or indexes); write a table's rows (its
// own, SQLite's schema for its CREATE, ALTER and DROP); make a table of its own; drop a table rows
// were set aside into; make, or make again, one of its indexes (or a key index SQLite made for one
// of its tables); drop an index of one of its tables; set a store table aside (alter it).
bool StoreMayRead(const char* table, const char* column);
bool StoreMayCall(const char* unused, const char* function);
bool StoreMayRunPragma(const char* pragma, const char* value);
bool StoreMayWrite(const char* table, const char* column);
bool StoreMayMakeTable(const char* table, const char* unused);
bool StoreMayDropTable(const char* table, const char* unused);
bool StoreMayMakeIndex(const char* index, const char* table);
bool StoreMayDropIndex(const char* index, const char* table);
bool StoreMayAlter(const char* database, const char* table);

}  // namespace kestrum_opening
