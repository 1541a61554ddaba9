// The copy a salvage writes (see SalvageCopy.h). Its size is measured from its page count after
// every so many bytes written, so that it passes its limit by no more than that.
#include "kestrum/opening/SalvageCopy.h"

#include <sqlite3.h>

#include "kestrum/common/Statement.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/Schema.h"

namespace kestrum_opening {

using kestrum_common::ColumnText;
using kestrum_common::SameName;
using kestrum_common::Statement;
using kestrum_files::QuotedName;
using kestrum_files::StoreTable;

namespace {

// Bytes written between two measures of the copy's size.
const long long kMeasureEveryBytes = 256 << 10;
// What a row takes in the copy besides its values' bytes (its cell, its keys), at most.
const long long kRowOverheadBytes = 64;
// What a new table takes in the copy at most: its root page and its key's, of the largest size.
const long long kTableBytes = 2 * 65536;

// The names SQLite gives the row id, when no column takes them.
const char* const kRowidNames[] = {"rowid", "_rowid_", "oid"};

// A literal of a definition as a field (its bytes the literal's).
Field FieldOf(const Literal& value) {
    Field f;
    f.kind = value.kind;
    f.integer = value.integer;
    f.real = value.real;
    // The bytes are borrowed: the field is good only while the literal lives unchanged.
    f.bytes = reinterpret_cast<const unsigned char*>(value.bytes.data());
    f.size = value.bytes.size();
    return f;
}

bool Named(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (SameName(n, name)) return true;
    return false;
}

}  // namespace

struct SalvageCopy::Table {
    Columns columns;
    std::unique_ptr<Statement> insert;
    std::string name;
    // The values of the columns' defaults, each read when it is first needed.
    std::vector<std::optional<Literal>> defaultValues;
};

// The connection and the definitions reader are held, not owned, so both must outlive this object.
// An encoding that is neither of the UTF-16 ones is taken as UTF-8.
SalvageCopy::SalvageCopy(sqlite3* db, long long limitBytes, TextEncoding encoding, DefinitionReader& definitions)
    : m_db(db),
      m_definitions(definitions),
      m_limit(limitBytes),
      m_encoding(encoding == TextEncoding::Utf16le   ? SQLITE_UTF16LE
                 : encoding == TextEncoding::Utf16be ? SQLITE_UTF16BE
                                                     : SQLITE_UTF8) {}

// Defined here because Table and Statement are incomplete types in the header, and their
// unique_ptr members need them whole to be destroyed.
SalvageCopy::~SalvageCopy() = default;

bool SalvageCopy::Begin(std::string& why) {
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    why = std::string("the copy cannot be written: ") + sqlite3_errmsg(m_db);
    return false;
}

bool SalvageCopy::Commit(std::string& why) {
    m_tables.clear();  // (their statements finalised first)
    m_text.reset();
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    why = std::string("the copy cannot be written: ") + sqlite3_errmsg(m_db);
    // A COMMIT that fails can leave the transaction open. The message is taken before, since the
    // ROLLBACK replaces the connection's error.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

long long SalvageCopy::MeasuredBytes() {
    Statement pages(m_db, "PRAGMA page_count");
    Statement size(m_db, "PRAGMA page_size");
    // A size that cannot be read counts as the limit itself, so Fits then refuses any further
    // bytes.
    if (!pages.ok() || !size.ok() || pages.step() != SQLITE_ROW || size.step() != SQLITE_ROW) return m_limit;
    return sqlite3_column_int64(pages.get(), 0) * sqlite3_column_int64(size.get(), 0);
}

// Charges an estimate and asks SQLite for the real size only when the estimate would pass the
// limit or too much was charged since. With a limit of 10,485,760, 10,400,000 measured and 80,000
// charged, 10,000 more seem too many; if the pages now count 10,420,000, they fit after all. Bytes
// refused are not charged.
bool SalvageCopy::Fits(long long moreBytes) {
    if (m_measured + m_sinceMeasured + moreBytes > m_limit || m_sinceMeasured > kMeasureEveryBytes) {
        m_measured = MeasuredBytes();
        m_sinceMeasured = 0;
    }
    if (m_measured + m_sinceMeasured + moreBytes > m_limit) return false;
    m_sinceMeasured += moreBytes;
    return true;
}

int SalvageCopy::MakeTable(const StoreTable* store, const std::string& name, const Columns& columns, std::string& why) {
    m_measured = MeasuredBytes();
    m_sinceMeasured = 0;
    if (!Fits(kTableBytes)) {
        why = "the copy reached its size limit";
        return -1;
    }
    std::unique_ptr<Table> table(new Table);
    table->columns = columns;
    // One entry for each column, however few the caller gave: DefaultOf indexes both vectors
    // unchecked.
    table->columns.defaults.resize(columns.names.size());
    table->defaultValues.resize(columns.names.size());
    table->name = name;
    std::string list, marks;
    // The first of the names no column takes: with columns rowid and a, the id is written through
    // _rowid_. With all three taken it cannot be written.
    const char* rowid = nullptr;
    if (columns.rowidWritten)
        for (const char* n : kRowidNames)
            if (rowid == nullptr && !Named(columns.names, n)) rowid = n;
    // Insert binds by this flag, so it must agree with the marks of the statement, or each value
    // would land one place off.
    if (rowid == nullptr) table->columns.rowidWritten = false;
    if (rowid != nullptr) {
        list = rowid;
        marks = "?";
    }
    std::string declared;
    for (const std::string& c : columns.names) {
        list += (list.empty() ? "" : ", ") + QuotedName(c);
        marks += marks.empty() ? "?" : ", ?";
        declared += (declared.empty() ? "" : ", ") + QuotedName(c);
    }
    // Columns declared without a type have no affinity, so SQLite keeps each value in the kind it
    // is bound in.
    const std::string create =
        store != nullptr ? std::string(store->create) : "CREATE TABLE main." + QuotedName(name) + "(" + declared + ")";
    if (sqlite3_exec(m_db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(m_db);
        return -1;
    }
    // IGNORE turns a clash of id or key into a step that succeeds and changes no row, which Insert
    // tells by sqlite3_changes. For a store table, name must be the one its definition makes.
    table->insert.reset(new Statement(
        m_db, ("INSERT OR IGNORE INTO main." + QuotedName(name) + "(" + list + ") VALUES(" + marks + ")").c_str()));
    if (!table->insert->ok()) {
        why = sqlite3_errmsg(m_db);
        return -1;
    }
    m_tables.push_back(std::move(table));
    return int(m_tables.size()) - 1;
}

void SalvageCopy::Bind(sqlite3_stmt* st, int at, const Field& field, int encoding) {
    // SQLite binds a null pointer as NULL, so an empty text or blob needs some address to stay
    // what it is.
    static const unsigned char kNothing[1] = {0};
    const void* bytes = field.bytes != nullptr ? field.bytes : kNothing;
    switch (field.kind) {
    case Field::Null:
        sqlite3_bind_null(st, at);
        break;
    case Field::Integer:
        sqlite3_bind_int64(st, at, field.integer);
        break;
    case Field::Real:
        sqlite3_bind_double(st, at, field.real);
        break;
    case Field::Text:
        // SQLITE_STATIC makes no copy: the bytes must stay in place until the caller clears the
        // bindings.
        sqlite3_bind_text64(st, at, static_cast<const char*>(bytes), field.size, SQLITE_STATIC,
                            static_cast<unsigned char>(encoding));
        break;
    case Field::Blob:
        sqlite3_bind_blob64(st, at, bytes, field.size, SQLITE_STATIC);
        break;
    }
}

SalvageCopy::Put SalvageCopy::Insert(int number, int64_t rowid, const std::vector<Field>& fields) {
    Table& table = *m_tables[size_t(number)];
    const Columns& c = table.columns;
    // Only a longer record is refused; a shorter one has its missing columns filled below.
    if (fields.size() > c.names.size()) return Put::Refused;
    long long bytes = kRowOverheadBytes;
    // A text of 100 bytes and a blob of 20 are charged 64 + 109 + 29 = 202. The charge stands even
    // if the row is then not written, until the next measure.
    for (const Field& f : fields) bytes += static_cast<long long>(f.size) + 9;
    if (!Fits(bytes)) return Put::Full;
    sqlite3_stmt* st = table.insert->get();
    int at = 1;
    if (c.rowidWritten) sqlite3_bind_int64(st, at++, rowid);
    for (size_t i = 0; i < c.names.size(); ++i, ++at) {
        // SQLite stores NULL in the record for an INTEGER PRIMARY KEY and keeps the value as the
        // row id: id 7 with fields NULL, 'a' is written as 7, 'a'.
        if (int(i) == c.rowidField && (i >= fields.size() || fields[i].kind == Field::Null))
            sqlite3_bind_int64(st, at, rowid);
        else if (i < fields.size())
            Bind(st, at, fields[i], m_encoding);
        else
            Bind(st, at, FieldOf(DefaultOf(table, i)), SQLITE_UTF8);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    // Drops the pointers to the caller's bytes, which may be gone by the next row.
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return sqlite3_changes(m_db) == 1 ? Put::Written : Put::Duplicate;
    // The low byte is the primary code, should extended ones be on: 1299, a NOT NULL constraint,
    // gives 19, SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return Put::Refused;
    case SQLITE_FULL:
        return Put::Full;
    default:
        m_error = std::string("the copy cannot be written: ") + sqlite3_errmsg(m_db);
        return Put::Failed;
    }
}

// The reference stays valid through the step that reads its bytes, as the vector is not resized
// after MakeTable.
const Literal& SalvageCopy::DefaultOf(Table& table, size_t column) {
    std::optional<Literal>& value = table.defaultValues[column];
    if (!value) {
        const std::optional<std::string>& text = table.columns.defaults[column];
        value = text ? m_definitions.DefaultValue(*text) : Literal();
    }
    return *value;
}

// A count that fails also gives 0.
long long SalvageCopy::Rows(int number) {
    Statement count(m_db, ("SELECT count(*) FROM main." + QuotedName(m_tables[size_t(number)]->name)).c_str());
    return count.ok() && count.step() == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
}

std::string SalvageCopy::Utf8(const Field& field) {
    if (field.kind != Field::Text) return std::string();
    if (m_text == nullptr) m_text.reset(new Statement(m_db, "SELECT ?"));
    sqlite3_stmt* st = m_text->get();
    if (st == nullptr) return std::string();
    Bind(st, 1, field, m_encoding);
    // The text is taken before the reset, which ends the life of the column's bytes.
    const std::string text = sqlite3_step(st) == SQLITE_ROW ? ColumnText(st, 0) : std::string();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return text;
}

}  // namespace kestrum_opening
