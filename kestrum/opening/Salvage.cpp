// Copying what can be read of a damaged database into a fresh one (see Salvage.h), in steps: the
// list of tables read from the first page's tree; of the entries that are one name to SQLite, the
// one taken (Names); a plan for each table to copy (the store's with its own definition and the
// columns the file's definition gives in the order its records hold them, any other with the names
// of its columns); each table's tree walked, rows whose ids are in their page's order written as
// they come; the trees of the tables left out walked, so that their pages are neither found nor
// lost; the free pages set apart; the leaves no tree took given to the table whose rows they are
// shaped like; the rows whose ids were out of order written last, where their id is free. What could
// not be read is counted as it is met.
#include "kestrum/opening/Salvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "kestrum/opening/Definition.h"
#include "kestrum/common/Names.h"
#include "kestrum/opening/Pages.h"
#include "kestrum/opening/SalvageCopy.h"
#include "kestrum/common/Sayable.h"
#include "kestrum/files/Schema.h"
#include "kestrum/opening/Trees.h"

namespace kestrum_opening {

using kestrum_common::FoldedName;
using kestrum_common::IsPlainName;
using kestrum_common::NameBeginsWith;
using kestrum_common::SameName;
using kestrum_common::SayableName;
using kestrum_files::ColumnOfTable;
using kestrum_files::FindStoreIndex;
using kestrum_files::FindStoreTable;
using kestrum_files::kCheckOfTable;
using kestrum_files::kGeneratedColumn;
using kestrum_files::kMaxStoreColumns;
using kestrum_files::kStoreTables;
using kestrum_files::StoreTable;

namespace {

// How much larger than the file the copy may grow (its own tables' pages, its keys).
const long long kCopySlackBytes = 1LL << 20;
// Tables other than the store's kept at most; the others are left out and said.
const size_t kMostOtherTables = 1000;
// The most columns a record of a table whose definition cannot be read is taken to have (SQLite's
// own limit).
const size_t kMostColumns = 2000;
// The fields of an entry of the list of tables: type, name, table, root page, definition.
enum { kEntryType, kEntryName, kEntryTable, kEntryRoot, kEntrySql, kEntryFields };
// The definitions of tables other than the store's read at most (past them, such a table is left
// out as one whose definition cannot be read): SQLite makes each one, in time that grows faster
// than its length (a definition of SQLite's most columns takes milliseconds).
const size_t kMostDefinitionsRead = kMostOtherTables;
// The entries of a store table's name weighed at most; the others are left out unweighed.
const size_t kMostWeighed = 8;

struct SchemaEntry {
    std::string type, name, sql;
    int64_t root = 0;
};

// A table to copy: how its rows are read from the file and written to the copy.
struct TablePlan {
    std::string name;
    const StoreTable* store = nullptr;  // the store's table it is, when made as the store makes it
    bool listed = false;                // an entry of the list of tables names it
    RowShape shape;
    SalvageCopy::Columns columns;
    std::vector<int64_t> roots;
    int copy = -1;  // its number in the copy, -1 before it is made
    bool unmade = false;
    std::vector<RowRange> lost;  // runs of ids whose pages could not be taken
    // A root of another entry's tree was listed for it: whatever rows of its own it has lie on
    // pages no tree reached.
    bool rootOfAnother = false;
    std::vector<int64_t> foundLoose;  // ids of its rows found on pages no tree took
};

// A row whose id was out of its page's order, written after all others.
struct LateRow {
    size_t table;
    int64_t rowid;
    std::vector<unsigned char> payload;
};

// Whether every column a definition declares has a plain name (Names.h).
bool PlainColumnNames(const DeclaredTable& declared) {
    for (const DeclaredColumn& c : declared.columns)
        if (!IsPlainName(c.name)) return false;
    return true;
}

// The declared type of a column of a store table, in the store's own definition of it.
std::string StoreColumnType(const DeclaredTable& own, const std::string& column) {
    for (const DeclaredColumn& c : own.columns)
        if (SameName(c.name, column)) return c.type;
    return std::string();
}

int StoreColumnIndex(const StoreTable& t, const std::string& name) {
    for (int i = 0; i < t.columnCount; ++i)
        if (SameName(name, t.columns[i].name)) return i;
    return -1;
}

// The plan of a store table (own: the store's definition of it, as read) whose records hold the
// columns named, in that order.
TablePlan StorePlan(const StoreTable& t, const DeclaredTable& own, const std::vector<std::string>& names,
                    const std::vector<std::optional<std::string>>& defaults) {
    TablePlan plan;
    plan.name = t.name;
    plan.store = &t;
    plan.columns.names = names;
    plan.columns.defaults = defaults;
    plan.columns.rowidWritten = t.keyColumns != 1;
    plan.shape.leastFields = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        plan.shape.kinds.push_back(KindOfDeclaredType(StoreColumnType(own, names[i])));
        const int known = StoreColumnIndex(t, names[i]);
        if (t.keyColumns == 1 && known == 0) plan.columns.rowidField = int(i);
        if (known >= 0 && !t.columns[known].later) ++plan.shape.leastFields;
    }
    return plan;
}

// The store's own plan of a table, before any entry of the file says how its records are laid out.
TablePlan StorePlan(const StoreTable& t, const DeclaredTable& own) {
    std::vector<std::string> names;
    for (int i = 0; i < t.columnCount; ++i) names.push_back(t.columns[i].name);
    return StorePlan(t, own, names, std::vector<std::optional<std::string>>(names.size()));
}

// Whether a definition declares the store table's columns (its first ones at least), each once.
bool DeclaresStoreColumns(const StoreTable& t, const DeclaredTable& declared) {
    bool present[kMaxStoreColumns] = {};
    for (const DeclaredColumn& c : declared.columns) {
        const int known = StoreColumnIndex(t, c.name);
        if (known < 0 || present[known]) return false;
        present[known] = true;
    }
    for (int i = 0; i < t.columnCount; ++i)
        if (!present[i] && !t.columns[i].later) return false;
    return true;
}

// The plan of a table made from the names of its columns alone.
TablePlan PlanByNames(const std::string& name, const DeclaredTable& declared) {
    TablePlan plan;
    plan.name = name;
    for (size_t i = 0; i < declared.columns.size(); ++i) {
        plan.columns.names.push_back(declared.columns[i].name);
        plan.columns.defaults.push_back(declared.columns[i].defaultText);
        if (declared.columns[i].rowidAlias) plan.columns.rowidField = int(i);
    }
    plan.shape.kinds.assign(declared.columns.size(), ValueKind::Any);
    return plan;
}

// The list of tables' own records: type, name, table, root page, definition.
RowShape SchemaShape() {
    RowShape shape;
    shape.kinds = {ValueKind::Text, ValueKind::Text, ValueKind::Text, ValueKind::Number, ValueKind::Text};
    shape.leastFields = kEntryFields;
    return shape;
}

class Salvager {
public:
    Salvager(const PageFile& file, SalvageCopy& copy, DefinitionReader& definitions, SalvageReport& report)
        : m_trees(file), m_copy(copy), m_definitions(definitions), m_report(report) {}

    bool Run(std::string& why) {
        ReadSchema();
        for (size_t i = 0; i < kStoreTableCount; ++i) {
            m_definitions.Read(kStoreTables[i]->create, m_own[i]);
            AddPlan(StorePlan(*kStoreTables[i], m_own[i]));
        }
        TakeOneOfEachName();
        for (size_t i = 0; i < m_entries.size(); ++i) Plan(i);
        for (size_t i = 0; i < m_tables.size(); ++i)
            if (m_tables[i].listed) Made(i);
        for (size_t i = 0; i < m_tables.size() && m_failed.empty(); ++i) {
            TablePlan& plan = m_tables[i];
            std::vector<int64_t> walked;
            for (int64_t root : plan.roots) {
                // A tree listed twice (two tables given one root page) is read once: its rows were
                // read by the walk that took it, and are lost to none.
                if (m_trees.TakenByTree(root)) {
                    plan.rootOfAnother = plan.rootOfAnother || std::count(walked.begin(), walked.end(), root) == 0;
                    continue;
                }
                walked.push_back(root);
                m_trees.Walk(root, plan.shape, plan.lost, [this, i](const PageRow& row) { Take(i, row, false); });
            }
        }
        if (!m_failed.empty()) return Failed(why);
        // The pages of tables left out are theirs: neither rows to find for the store's tables
        // nor rows lost. The rows of an entry of a store table's name that was not taken for it
        // are counted: they may be the drawing's.
        for (const LeftOutTree& tree : m_leftOutTrees) {
            std::vector<RowRange> passed;
            long long rows = 0;
            m_trees.Walk(tree.root, tree.shape, passed, [&rows](const PageRow&) { ++rows; });
            if (tree.setAside) m_report.rowsSetAside += rows;
        }
        m_trees.TakeFreePages();
        m_trees.ReadLooseLeaves([this](const LeafCells& leaf) { return Choose(leaf); },
                                [this](int table, const PageRow& row) { Take(size_t(table), row, true); });
        for (const LateRow& late : m_late) Put(late.table, late.rowid, late.payload, Source::Late);
        if (!m_failed.empty()) return Failed(why);
        Count();
        return true;
    }

private:
    enum class Source { Tree, Loose, Late };
    // What becomes of an entry of a table whose name another entry bears too.
    enum class Taking : uint8_t {
        Alone,     // none does
        Taken,     // the one taken for the name
        Again,     // the one taken, listed again
        SameTree,  // another definition of the tree taken: left out
        SetAside,  // another tree: left out, its rows counted
    };
    static constexpr size_t kStoreTableCount = sizeof kStoreTables / sizeof *kStoreTables;

    bool Failed(std::string& why) {
        why = m_failed.empty() ? "the copy cannot be written" : m_failed;
        return false;
    }

    void ReadSchema() {
        std::vector<RowRange> lost;
        std::vector<Field> fields;
        m_trees.Walk(1, SchemaShape(), lost, [this, &fields](const PageRow& row) {
            if (row.payload == nullptr || !ReadRecord(row.payload->data(), row.payload->size(), fields) ||
                fields.size() != kEntryFields || fields[kEntryType].kind != Field::Text ||
                fields[kEntryName].kind != Field::Text || fields[kEntryRoot].kind == Field::Text ||
                fields[kEntryRoot].kind == Field::Blob) {
                ++m_report.schemaEntriesLost;
                return;
            }
            SchemaEntry e;
            e.type = m_copy.Utf8(fields[kEntryType]);
            e.name = m_copy.Utf8(fields[kEntryName]);
            e.sql = m_copy.Utf8(fields[kEntrySql]);
            e.root = fields[kEntryRoot].kind == Field::Integer ? fields[kEntryRoot].integer : 0;
            m_entries.push_back(e);
        });
        // (how many entries a page that cannot be read held is unknown: one at least)
        m_report.schemaEntriesLost += static_cast<long long>(lost.size());
    }

    // The plan of the table of the name (Names.h), null for none.
    TablePlan* Named(const std::string& name) {
        auto it = m_named.find(FoldedName(name));
        return it == m_named.end() ? nullptr : &m_tables[it->second];
    }
    void AddPlan(TablePlan plan) {
        m_named[FoldedName(plan.name)] = m_tables.size();
        m_tables.push_back(std::move(plan));
    }

    void LeaveOut(const std::string& type, const std::string& name) {
        m_report.leftOut.push_back(SayableName(type) + " " + SayableName(name));
    }
    // Leaves out a table whose rows are kept in a tree of pages from root (when it has one) of
    // records of the columns declared, or of any shape when its definition cannot be read.
    void LeaveOutTable(const SchemaEntry& e, const DeclaredTable& declared, bool read, bool setAside = false) {
        if (e.root <= 0 || declared.withoutRowid || declared.virtualTable) return;
        LeftOutTree tree;
        tree.root = e.root;
        tree.shape.kinds.assign(read ? declared.columns.size() : kMostColumns, ValueKind::Any);
        tree.shape.leastFields = 0;
        tree.setAside = setAside;
        m_leftOutTrees.push_back(tree);
    }

    // Leaves out what of a table's definition is an expression: its CHECK, and its generated
    // columns. A virtual one has no field in the records and is not made; a stored one's records
    // hold its last value, kept as a plain column's.
    void LeaveOutExpressions(const std::string& table, DeclaredTable& declared) {
        if (declared.checked) LeaveOut(kCheckOfTable, table);
        std::vector<DeclaredColumn> stored;
        for (DeclaredColumn& c : declared.columns) {
            if (c.generated != DeclaredColumn::Generated::No) LeaveOut(kGeneratedColumn, ColumnOfTable(c.name, table));
            if (c.generated != DeclaredColumn::Generated::Virtual) stored.push_back(std::move(c));
        }
        declared.columns.swap(stored);
    }

    // Reads the definition of a table's entry: whether its columns can be made (SQLite makes a
    // table of them, kept by row id, every column's name plain). Past kMostDefinitionsRead of
    // other tables' definitions, none is read.
    bool ReadDefinition(const SchemaEntry& e, bool store, DeclaredTable& declared) {
        declared = DeclaredTable();
        if (!store && m_definitionsRead == kMostDefinitionsRead) return false;
        if (!store) ++m_definitionsRead;
        // (a column whose name holds a control byte is none of the store's, nor can it be made)
        return m_definitions.Read(e.sql, declared) && !declared.withoutRowid && PlainColumnNames(declared);
    }

    // How the records of an entry of a store table's name are read when it is taken: its
    // columns as its definition lays them out, by their names or by their places when only their
    // names were damaged (fit: 2 and 1); of another shape, by their names alone (fit 0); or, its
    // definition unread, as the store lays them out.
    TablePlan StoreEntryPlan(const StoreTable& store, size_t own, const DeclaredTable& declared, bool read,
                             int& fit) const {
        fit = 0;
        if (!read) return StorePlan(store, m_own[own]);
        std::vector<std::string> names, byPlace;
        std::vector<std::optional<std::string>> defaults;
        for (const DeclaredColumn& c : declared.columns) {
            names.push_back(c.name);
            defaults.push_back(c.defaultText);
        }
        if (DeclaresStoreColumns(store, declared)) {
            fit = 2;
            return StorePlan(store, m_own[own], names, defaults);
        }
        if (StoreNamesByPlace(store, names, byPlace)) {
            fit = 1;
            return StorePlan(store, m_own[own], byPlace, defaults);
        }
        return PlanByNames(store.name, declared);
    }

    // Of the entries of tables that are one name (Names.h), takes one, and leaves the others out
    // (their rows counted when their tree is another), but for the one taken listed again. Of a
    // store table's name, the entry taken is the one whose rows read as the store's: the first
    // leaf of its tree holding records of the store's shape, then a definition of the store's
    // columns, then the store's own spelling of the name, then the larger tree, then the place in
    // the list. Of any other name, the first listed.
    void TakeOneOfEachName() {
        m_taking.assign(m_entries.size(), Taking::Alone);
        std::map<std::string, std::vector<size_t>> byName;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const SchemaEntry& e = m_entries[i];
            if (FoldedName(e.type) == "table" && IsPlainName(e.name) && !NameBeginsWith(e.name, "sqlite_"))
                byName[FoldedName(e.name)].push_back(i);
        }
        for (const auto& named : byName) {
            const std::vector<size_t>& entries = named.second;
            if (entries.size() < 2) continue;
            size_t taken = entries[0];
            const StoreTable* store = FindStoreTable(named.first);
            if (store != nullptr) taken = MostLikeTheStore(*store, entries);
            const SchemaEntry& kept = m_entries[taken];
            for (size_t i : entries) {
                const SchemaEntry& e = m_entries[i];
                m_taking[i] = i == taken                                 ? Taking::Taken
                              : e.root != kept.root                      ? Taking::SetAside
                              : e.name == kept.name && e.sql == kept.sql ? Taking::Again
                                                                         : Taking::SameTree;
            }
        }
    }

    size_t MostLikeTheStore(const StoreTable& store, const std::vector<size_t>& entries) {
        size_t own = 0;
        while (kStoreTables[own] != &store) ++own;
        size_t best = entries[0];
        // (rows of the store's shape, a definition of its columns, its spelling, then the larger
        // tree: the levels of pages, the rows of its first leaf)
        using Weight = std::tuple<int, int, bool, size_t, size_t>;
        Weight bestWeight(-1, -1, false, 0, 0);
        for (size_t k = 0; k < entries.size() && k < kMostWeighed; ++k) {
            const SchemaEntry& e = m_entries[entries[k]];
            DeclaredTable declared;
            const bool read = ReadDefinition(e, true, declared);
            int definition = 0;
            const TablePlan plan = StoreEntryPlan(store, own, declared, read, definition);
            // (the store's shape whatever the definition says: its rows are the store's only when
            // they are of it)
            const RowShape& shape = plan.store != nullptr && definition > 0 ? plan.shape : m_tables[own].shape;
            PageTrees::FirstLeaf first;
            const bool leaf = m_trees.FirstLeafUnder(e.root, shape, first);
            const int rows = !leaf ? 0 : first.typed == 0 ? 1 : 2 * first.fitting > first.typed ? 2 : 0;
            const Weight weight(rows, definition, e.name == store.name, first.levels, first.fitting);
            if (weight > bestWeight) {
                bestWeight = weight;
                best = entries[k];
            }
        }
        return best;
    }

    void Plan(size_t index) {
        const SchemaEntry& e = m_entries[index];
        // (its type in any letter case, as SQLite reads it: "TABLE" is a table's)
        const std::string type = FoldedName(e.type);
        if (type == "index") {
            // The store makes its own indexes again; no other is made from a stored text.
            if (FindStoreIndex(e.name) == nullptr && !NameBeginsWith(e.name, "sqlite_autoindex_"))
                LeaveOut("index", e.name);
            return;
        }
        if (type != "table") {
            LeaveOut(type, e.name);
            return;
        }
        DeclaredTable declared;
        if (NameBeginsWith(e.name, "sqlite_")) {
            // (SQLite makes none of its own tables from a definition: their records are read as of
            // any shape)
            if (NameBeginsWith(e.name, "sqlite_stat")) LeaveOut("table", e.name);
            LeaveOutTable(e, declared, false);
            return;
        }
        if (FindStoreIndex(e.name) != nullptr) {
            // (the store makes its index of the name again in the copy: a table cannot bear it)
            LeaveOut("table", e.name);
            LeaveOutTable(e, declared, false);
            return;
        }
        switch (m_taking[index]) {
        case Taking::Again:
            return;
        case Taking::SameTree:
            LeaveOut("table", e.name);
            return;
        case Taking::SetAside: {
            const bool read = ReadDefinition(e, false, declared);
            LeaveOut("table", e.name);
            LeaveOutTable(e, declared, read, true);
            return;
        }
        case Taking::Alone:
        case Taking::Taken:
            break;
        }
        // The one look-up of the name: the store's tables' plans are there from the start, under
        // their names, and no other name (one holding a NUL byte, say) finds them.
        TablePlan* plan = Named(e.name);
        const bool store = plan != nullptr && plan->store != nullptr;
        bool read = ReadDefinition(e, store, declared);
        if (read) {
            LeaveOutExpressions(e.name, declared);
            read = !declared.columns.empty();
        }
        if (store) {
            PlanStoreEntry(*plan, e, declared, read);
            return;
        }
        if (!read || !IsPlainName(e.name) || plan != nullptr || m_others == kMostOtherTables) {
            // (SQLite lists a virtual table with no pages of its own)
            LeaveOut(declared.virtualTable || e.root == 0 ? "virtual table" : "table", e.name);
            // One that SQLite takes for a store table (its name cut at a NUL byte) may hold the
            // drawing's rows: they are counted.
            LeaveOutTable(e, declared, read, FindStoreTable(e.name.substr(0, e.name.find('\0'))) != nullptr);
            return;
        }
        ++m_others;
        TablePlan other = PlanByNames(e.name, declared);
        other.listed = true;
        other.roots.push_back(e.root);
        AddPlan(std::move(other));
    }

    // The plan of a store table, from the entry taken for its name.
    void PlanStoreEntry(TablePlan& plan, const SchemaEntry& e, const DeclaredTable& declared, bool read) {
        const StoreTable& store = *plan.store;
        size_t own = 0;
        while (kStoreTables[own] != &store) ++own;
        int fit = 0;
        if (!read && declared.withoutRowid) {
            // Its rows are kept by their key, in pages a table's walk does not read.
            plan.listed = true;
            m_report.tablesLost.push_back(SayableName(e.name));
            return;
        }
        // (a definition that cannot be read: its records are taken as the store lays them out;
        // one of another shape is made from its columns' names, for the store to set aside)
        TablePlan laidOut = StoreEntryPlan(store, own, declared, read, fit);
        laidOut.listed = true;
        laidOut.roots.push_back(e.root);
        plan = laidOut;
    }

    // Makes the table of the copy a plan writes to (once); false when it cannot be made.
    bool Made(size_t table) {
        TablePlan& plan = m_tables[table];
        if (plan.copy < 0 && !plan.unmade) {
            std::string why;
            plan.copy = m_copy.MakeTable(plan.store, plan.name, plan.columns, why);
            plan.unmade = plan.copy < 0;
            if (plan.unmade) m_report.tablesLost.push_back(SayableName(plan.name));
        }
        return plan.copy >= 0;
    }

    // The store table whose rows a leaf no tree took holds: the one most of its cells fit, of
    // those whose rows are missing; -1 for none.
    int Choose(const LeafCells& leaf) {
        int chosen = -1;
        size_t best = 0;
        bool anyFits = false;
        for (size_t i = 0; i < m_tables.size(); ++i) {
            const TablePlan& plan = m_tables[i];
            if (plan.store == nullptr) continue;
            const size_t fit = leaf.Fitting(plan.shape);
            if (fit == 0 || 2 * fit <= leaf.Typed()) continue;
            anyFits = true;
            // A table whose tree was read whole has no rows to find: such a leaf is one SQLite
            // left unused (its rows deleted).
            const bool missing = !plan.lost.empty() || !plan.listed || plan.rootOfAnother;
            if (missing && fit > best) {
                best = fit;
                chosen = int(i);
            }
        }
        // A leaf no store table's rows fit holds rows of another table, or entries of the list.
        if (chosen < 0 && !anyFits) {
            if (2 * leaf.Fitting(SchemaShape()) > leaf.Typed())
                m_report.schemaEntriesLost += static_cast<long long>(leaf.Count());
            else
                m_report.rowsLost += static_cast<long long>(leaf.Count());
        }
        return chosen;
    }

    // A row met on a page: written now when its id is in order, later otherwise.
    void Take(size_t table, const PageRow& row, bool loose) {
        if (!m_failed.empty()) return;
        if (row.payload == nullptr) {
            ++m_report.rowsLost;
        } else if (loose) {
            Put(table, row.rowid, *row.payload, Source::Loose);
        } else if (row.inOrder) {
            Put(table, row.rowid, *row.payload, Source::Tree);
        } else {
            m_late.push_back({table, row.rowid, *row.payload});
        }
    }

    void Put(size_t table, int64_t rowid, const std::vector<unsigned char>& payload, Source source) {
        TablePlan& plan = m_tables[table];
        if (!ReadRecord(payload.data(), payload.size(), m_fields) || !Made(table)) {
            ++m_report.rowsLost;
            return;
        }
        switch (m_copy.Insert(plan.copy, rowid, m_fields)) {
        case SalvageCopy::Put::Written:
            if (source == Source::Loose) {
                ++m_report.rowsFromLostPages;
                plan.foundLoose.push_back(rowid);
            }
            break;
        case SalvageCopy::Put::Duplicate:
            // A row read twice is kept once; one whose id was out of order and is another's has
            // lost its own.
            if (source == Source::Late) ++m_report.rowsLost;
            break;
        case SalvageCopy::Put::Refused:
        case SalvageCopy::Put::Full:
            ++m_report.rowsLost;
            break;
        case SalvageCopy::Put::Failed:
            m_failed = m_copy.Error();
            break;
        }
    }

    // What was lost: the runs of ids whose pages could not be taken and where no row was found
    // elsewhere, and the tables of which nothing was.
    void Count() {
        for (TablePlan& plan : m_tables) {
            if (plan.copy < 0) continue;
            const long long rows = m_copy.Rows(plan.copy);
            m_report.rowsCopied += rows;
            std::sort(plan.foundLoose.begin(), plan.foundLoose.end());
            long long lost = 0;
            for (const RowRange& range : plan.lost) {
                auto at = plan.foundLoose.begin();
                if (range.after != RowRange::kLowest)
                    at = std::upper_bound(plan.foundLoose.begin(), plan.foundLoose.end(), range.after);
                if (at == plan.foundLoose.end() || *at > range.upTo) ++lost;
            }
            m_report.pagesLost += lost;
            if (rows == 0 && lost > 0) m_report.tablesLost.push_back(SayableName(plan.name));
        }
    }

    PageTrees m_trees;
    SalvageCopy& m_copy;
    DefinitionReader& m_definitions;
    SalvageReport& m_report;
    DeclaredTable m_own[kStoreTableCount];  // the store's own definitions of its tables, as read
    std::vector<Taking> m_taking;           // for each entry
    std::vector<SchemaEntry> m_entries;
    std::vector<TablePlan> m_tables;
    std::map<std::string, size_t> m_named;  // plans by their folded names
    std::vector<LateRow> m_late;
    std::vector<Field> m_fields;
    size_t m_others = 0;
    size_t m_definitionsRead = 0;  // of tables other than the store's
    struct LeftOutTree {
        int64_t root = 0;
        RowShape shape;
        bool setAside = false;  // an entry of a store table's name, to SQLite, not taken for it
    };
    std::vector<LeftOutTree> m_leftOutTrees;
    std::string m_failed;
};

}  // namespace

int SalvageFile(int fd, sqlite3* destination, SalvageReport& report, std::string& why) {
    report = SalvageReport();
    std::unique_ptr<PageFile> file = PageFile::Open(fd, why);
    if (file == nullptr) {
        why = "the drawing is damaged beyond reading (" + why + ")";
        return -1;
    }
    const std::unique_ptr<DefinitionReader> definitions = DefinitionReader::Open(why);
    if (definitions == nullptr) return -1;
    SalvageCopy copy(destination, file->FileSize() + kCopySlackBytes, file->Encoding(), *definitions);
    if (!copy.Begin(why)) return -1;
    Salvager salvager(*file, copy, *definitions, report);
    if (!salvager.Run(why)) {
        sqlite3_exec(destination, "ROLLBACK", nullptr, nullptr, nullptr);
        return -1;
    }
    return copy.Commit(why) ? 0 : -1;
}

}  // namespace kestrum_opening
