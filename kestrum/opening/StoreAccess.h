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

// The authorizer of the store's connection (sqlite3_set_authorizer).
int AuthorizeStore(void* unused, int action, const char* a, const char* b, const char* database, const char* trigger);

}  // namespace kestrum_opening
