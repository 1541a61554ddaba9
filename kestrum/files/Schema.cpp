// What the store makes in a document file (see Schema.h). Constant data only: a document
// may be opened before the dynamic initialisation of this file (from another file's static
// initialiser).
#include "kestrum/files/Schema.h"

#include <sqlite3.h>

#include <cctype>
#include <vector>

#include "kestrum/common/Statement.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"

namespace kestrum_files {

using kestrum_common::ColumnText;
using kestrum_common::FoldedName;
using kestrum_common::SameName;
using kestrum_common::SayableName;
using kestrum_common::Statement;

const StoreTable kLayerTable = {
    "Layer",
    "CREATE TABLE IF NOT EXISTS Layer(layerID INTEGER, layerType INTEGER, dOrder Double,"
    "bVisible INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,"
    "bActive INTEGER,bDelete INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER,"
    " PRIMARY KEY(layerID));",
    {{"layerID", false},
     {"layerType", true},
     {"dOrder", false},
     {"bVisible", false},
     {"nOffsetX", false},
     {"nOffsetY", false},
     {"nAlpha", false},
     {"nMethod", false},
     {"bActive", false},
     {"bDelete", false},
     {"nLeft", true},
     {"nTop", true},
     {"nWidth", true},
     {"nHeight", true}},
    14,
    1};

const StoreTable kStrokesTable = {
    "StrokesDataInfo",
    "CREATE TABLE IF NOT EXISTS StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,"
    "layerID INTEGER,getData BLOB,PRIMARY KEY(StrokeID,posX,posY));",
    {{"StrokeID", false},
     {"posX", false},
     {"posY", false},
     {"layerID", true},  // files from before layers lack it
     {"getData", false}},
    5,
    3};

const StoreTable kEventsTable = {
    "EventDataInfo",
    "CREATE TABLE IF NOT EXISTS EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,"
    "StrokeID INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,"
    "Para5 Double,Para6 Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR,"
    " PRIMARY KEY(EventIndex));",
    {{"EventIndex", false},
     {"Time", false},
     {"EventClass", false},
     {"StrokeID", false},
     {"FileName", false},
     {"Para1", false},
     {"Para2", false},
     {"Para3", false},
     {"Para4", false},
     {"Para5", false},
     {"Para6", false},
     {"Para7", true},
     {"Para8", true},
     {"Para9", true},
     {"FileNameFrom", true}},
    15,
    1};

const StoreTable kHistoryPositionTable = {
    "HistoryPosition",
    "CREATE TABLE IF NOT EXISTS HistoryPosition(id INTEGER PRIMARY KEY, EventIndex INTEGER, "
    "NewestEventIndex INTEGER);",
    {{"id", false}, {"EventIndex", false}, {"NewestEventIndex", false}},
    3,
    1};

const StoreTable* const kStoreTables[4] = {&kLayerTable, &kStrokesTable, &kEventsTable, &kHistoryPositionTable};

// Compressed cells live in the table's own pages, so a query that reads columns besides the
// indexed ones from the table reads the cells too: index 4 answers every history query of a
// layer (history maps, the newest version of a cell, bounds) from the index alone. Older
// documents get it when they are opened.
const StoreIndex kStoreIndexes[4] = {
    {"StrokesDataInfoIndex1",
     "StrokesDataInfo",
     {"StrokeID"},
     1,
     "CREATE index IF NOT EXISTS StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);"},
    {"StrokesDataInfoIndex2",
     "StrokesDataInfo",
     {"layerID"},
     1,
     "CREATE index IF NOT EXISTS StrokesDataInfoIndex2 on StrokesDataInfo(layerID);"},
    {"StrokesDataInfoIndex3",
     "StrokesDataInfo",
     {"posX", "posY", "layerID"},
     3,
     "CREATE index IF NOT EXISTS StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);"},
    {"StrokesDataInfoIndex4",
     "StrokesDataInfo",
     {"layerID", "posX", "posY", "StrokeID"},
     4,
     "CREATE index IF NOT EXISTS StrokesDataInfoIndex4 on StrokesDataInfo(layerID,posX,posY,StrokeID);"},
};

namespace {

// Words of a CREATE TABLE statement that declare what the store's tables never have: constraints
// that refuse or replace rows the store writes, collations, generated columns, other kinds of
// table.
const char* const kForeignWords[] = {"CHECK",  "UNIQUE",   "REFERENCES", "COLLATE", "GENERATED", "WITHOUT",
                                     "STRICT", "CONFLICT", "DESC",       "VIRTUAL", "AS"};

// The first of words[0, count) that sql holds as a word, or null.
const char* WordIn(const std::string& sql, const char* const* words, size_t count) {
    std::string word;
    auto check = [&word, words, count]() -> const char* {
        for (size_t i = 0; i < count; ++i)
            if (SameName(word, words[i])) return words[i];
        return nullptr;
    };
    for (size_t i = 0; i <= sql.size(); ++i) {
        const unsigned char c = i < sql.size() ? static_cast<unsigned char>(sql[i]) : ' ';
        if (std::isalnum(c) || c == '_') {
            word += static_cast<char>(c);  // (its letters' case left to SameName: the locale's is not SQL's)
            continue;
        }
        if (const char* w = check()) return w;
        word.clear();
    }
    return nullptr;
}

// The first of kForeignWords that sql holds as a word, or null.
const char* ForeignWordIn(const std::string& sql) {
    return WordIn(sql, kForeignWords, sizeof kForeignWords / sizeof *kForeignWords);
}

// The values of pragma_table_xinfo's hidden column that mark a generated column: virtual, stored.
const int kHiddenVirtual = 2, kHiddenStored = 3;

// SQLite's affinity of a declared column type, by its rules: the first of INT, CHAR/CLOB/TEXT,
// BLOB (or no type), REAL/FLOA/DOUB that the type holds, in that order, or NUMERIC.
char Affinity(const std::string& declared) {
    // (ASCII letters folded as names are)
    const std::string folded = FoldedName(declared);
    const auto holds = [&folded](const char* part) { return folded.find(part) != std::string::npos; };
    if (holds("int")) return 'i';
    if (holds("char") || holds("clob") || holds("text")) return 't';
    if (holds("blob") || folded.find_first_not_of(" \t\r\n") == std::string::npos) return 'b';
    if (holds("real") || holds("floa") || holds("doub")) return 'r';
    return 'n';
}

// The type the store declares column of t with, read from the statement that makes t: the word
// after the column's name.
std::string StoreTypeOf(const StoreTable& t, const char* column) {
    const std::string create = t.create;
    const std::string name = column;
    for (size_t at = create.find('('); at != std::string::npos && at < create.size(); ++at) {
        at = create.find(name, at);
        if (at == std::string::npos) break;
        const char before = create[at - 1];
        const size_t after = at + name.size();
        if ((before != '(' && before != ',' && before != ' ') || after >= create.size() || create[after] != ' ')
            continue;
        const size_t type = create.find_first_not_of(' ', after);
        const size_t end = create.find_first_of(" ,)", type);
        return create.substr(type, end - type);
    }
    return std::string();
}

// Whether a column of t that the file declares with type `declared` takes values as the store's
// does (the same affinity): a column declared otherwise turns the store's numbers into text, its
// keys into real numbers, and the store would not find its own rows. "" when it does, else what
// differs.
std::string DeclaredOtherwise(const StoreTable& t, int column, const std::string& declared) {
    const std::string own = StoreTypeOf(t, t.columns[column].name);
    if (Affinity(declared) == Affinity(own)) return std::string();
    return std::string("its column ") + t.columns[column].name + " is declared " + SayableName(declared) +
           " (the store's is " + own + ")";
}

}  // namespace

const char kGeneratedColumn[] = "generated column";
const char kCheckOfTable[] = "check of table";

std::string ColumnOfTable(const std::string& column, const std::string& table) {
    return SayableName(column) + " of table " + SayableName(table);
}

std::vector<std::string> GeneratedColumns(sqlite3* db, const std::string& table) {
    std::vector<std::string> columns;
    Statement st(db, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden IN (?, ?)");
    if (!st.ok()) return columns;
    sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st.get(), 2, kHiddenVirtual);
    sqlite3_bind_int(st.get(), 3, kHiddenStored);
    while (st.step() == SQLITE_ROW) columns.push_back(ColumnText(st.get(), 0));
    return columns;
}

bool MayDeclareCheck(const std::string& sql) {
    static const char* const kCheck[] = {"CHECK"};
    return WordIn(sql, kCheck, 1) != nullptr;
}

bool StoreNamesByPlace(const StoreTable& t, const std::vector<std::string>& declared, std::vector<std::string>& names) {
    names.clear();
    const size_t count = declared.size();
    if (count == 0 || count > size_t(t.columnCount)) return false;
    // Every column the oldest files hold is there.
    for (size_t i = count; i < size_t(t.columnCount); ++i)
        if (!t.columns[i].later) return false;
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = declared[i];
        if (!SameName(name, t.columns[i].name)) {
            for (int j = 0; j < t.columnCount; ++j)
                if (SameName(name, t.columns[j].name)) return false;
        }
        names.emplace_back(t.columns[i].name);
    }
    return true;
}

const StoreTable* FindStoreTable(std::string_view name) {
    for (const StoreTable* t : kStoreTables)
        if (SameName(t->name, name)) return t;
    return nullptr;
}

const StoreIndex* FindStoreIndex(std::string_view name) {
    for (const StoreIndex& i : kStoreIndexes)
        if (SameName(i.name, name)) return &i;
    return nullptr;
}

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

TableShape ShapeOf(sqlite3* db, const StoreTable& t, std::string* why) {
    auto other = [why](const std::string& what) {
        if (why != nullptr) *why = what;
        return TableShape::Other;
    };
    std::string sql;
    {
        const ObjectList listed(db);
        if (!listed.Read()) return other("its definition cannot be read");
        const ListedObject* entry = listed.Find("table", t.name);
        if (entry == nullptr) return TableShape::Absent;
        sql = DefinitionOf(db, *entry);
    }
    if (const char* word = ForeignWordIn(sql)) return other(std::string("it is declared with ") + word);

    struct Column {
        std::string name, type;
        int notNull, key, hidden;
    };
    std::vector<Column> columns;
    {
        Statement st(db, "SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?)");
        if (!st.ok()) return other("its columns cannot be read");
        sqlite3_bind_text(st.get(), 1, t.name, -1, SQLITE_STATIC);
        while (st.step() == SQLITE_ROW)
            columns.push_back(Column{ColumnText(st.get(), 0), ColumnText(st.get(), 1), sqlite3_column_int(st.get(), 2),
                                     sqlite3_column_int(st.get(), 3), sqlite3_column_int(st.get(), 4)});
    }
    if (columns.empty()) return other("its columns cannot be read");
    bool present[kMaxStoreColumns] = {};
    for (const Column& c : columns) {
        int known = -1;
        for (int i = 0; i < t.columnCount; ++i)
            if (SameName(c.name, t.columns[i].name)) known = i;
        if (known < 0) return other("it has a column " + SayableName(c.name));
        if (c.hidden != 0 || c.notNull != 0)
            return other("its column " + SayableName(c.name) + " is declared otherwise");
        const int key = known < t.keyColumns ? known + 1 : 0;
        if (c.key != key) return other("its key is another");
        // A key of one column takes whole numbers only when it is declared INTEGER.
        if (t.keyColumns == 1 && key == 1 && !SameName(c.type, "INTEGER"))
            return other("its key is declared " + SayableName(c.type));
        const std::string declared = DeclaredOtherwise(t, known, c.type);
        if (!declared.empty()) return other(declared);
        present[known] = true;
    }
    for (int i = 0; i < t.columnCount; ++i)
        if (!present[i] && !t.columns[i].later) return other(std::string("it has no column ") + t.columns[i].name);
    return TableShape::Store;
}

bool IsStoreIndexAsMade(sqlite3* db, const StoreIndex& index, std::string_view listedTable) {
    if (!SameName(listedTable, index.table)) return false;
    {
        Statement st(db, "SELECT name, \"unique\", partial FROM pragma_index_list(?)");
        if (!st.ok()) return false;
        sqlite3_bind_text(st.get(), 1, index.table, -1, SQLITE_STATIC);
        bool listed = false;
        while (!listed && st.step() == SQLITE_ROW) listed = SameName(ColumnText(st.get(), 0), index.name);
        if (!listed || sqlite3_column_int(st.get(), 1) != 0 || sqlite3_column_int(st.get(), 2) != 0) return false;
    }
    Statement st(db, "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
    if (!st.ok()) return false;
    sqlite3_bind_text(st.get(), 1, index.name, -1, SQLITE_STATIC);
    int n = 0;
    while (st.step() == SQLITE_ROW) {
        if (n >= index.columnCount || sqlite3_column_type(st.get(), 0) == SQLITE_NULL ||
            !SameName(ColumnText(st.get(), 0), index.columns[n]) || sqlite3_column_int(st.get(), 1) != 0 ||
            !SameName(ColumnText(st.get(), 2), "BINARY"))
            return false;
        ++n;
    }
    return n == index.columnCount;
}

}  // namespace kestrum_files
