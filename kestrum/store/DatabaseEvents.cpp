// The event log and the layer table.
#include "kestrum/store/Database.h"

#include "kestrum/store/DatabaseInternal.h"
#include "kestrum/store/DatabaseUnwritten.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <utility>

#include "kestrum/common/Check.h"

using kestrum_common::ColumnText;
using kestrum_common::Statement;

namespace {

// The column order is a contract: ReadEventRow reads by position (0 to 3 the plain fields, 4 to 12
// the Paras, 13 and 14 the file names), and ReadNewestLayerEvents takes Para1 from column 4. It is
// a macro of string literals, so that a WHERE literal written after it joins it at compile time;
// the trailing space keeps the two apart.
#define EVENT_COLUMNS                                                                           \
    "SELECT EventIndex, Time, EventClass, StrokeID, Para1, Para2, Para3, Para4, Para5, Para6, " \
    "Para7, Para8, Para9, FileName, FileNameFrom FROM EventDataInfo "

const int kStrokeTo = 5;
const int kSetBackgroundOld = 6;
const int kBeginOneStroke = 10;
const int kEndOneStroke = 11;
const int kLayerCopy = 31;
const int kLayerConvert = 41;

// The layer an event's parameter in column names, as GetMaxEventFromClass matches it: a number
// within 0.001 of the id (text, blobs and NULL name none). False when it names none.
bool LayerNamedBy(sqlite3_stmt* st, int column, int& layerID) {
    const int type = sqlite3_column_type(st, column);
    // sqlite3_column_double would turn NULL or a text without digits into 0, and the event would
    // then name layer 0.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
    const double para = sqlite3_column_double(st, column);
    const double id = std::nearbyint(para);
    // The negated comparison also refuses an infinity, whose difference from itself is NaN. The
    // range is tested before the cast, since converting a double outside int is undefined. -1 is
    // refused because GetMaxEventFromClass takes it for "whatever layer". So 7.0004 names layer 7,
    // and 7.002 names none.
    if (!(std::fabs(para - id) < 0.001) || id <= double(INT_MIN) || id >= double(INT_MAX) || id == -1.0) return false;
    layerID = int(id);
    return true;
}

void ReadEventRow(sqlite3_stmt* st, myeventinfo* out, CSaidLines& said) {
    out->EventIndex = sqlite3_column_int(st, 0);
    out->Time = static_cast<float>(sqlite3_column_double(st, 1));
    out->EventClass = sqlite3_column_int(st, 2);
    out->StrokeID = sqlite3_column_int(st, 3);
    float* paras[9] = {&out->Para1, &out->Para2, &out->Para3, &out->Para4, &out->Para5,
                       &out->Para6, &out->Para7, &out->Para8, &out->Para9};
    // Paras are narrowed to float here, which holds whole numbers exactly up to 2^24. Code that
    // needs the layer id itself reads the column's double through LayerNamedBy instead.
    for (int i = 0; i < 9; ++i) *paras[i] = static_cast<float>(sqlite3_column_double(st, 4 + i));
    // The store always writes a FileName text; a NULL one comes from a damaged or foreign
    // file and reads as empty text, like a NULL FileNameFrom of an older file.
    if (sqlite3_column_type(st, 13) == SQLITE_NULL)
        said.Say("events without a FileName", "kestrum: event %d has no FileName; read as empty text", out->EventIndex);
    out->FileName = ColumnText(st, 13);
    out->FileNameFrom = ColumnText(st, 14);
}

// Runs a single-row event query; the found EventIndex, or `notFound` when no row matched,
// `error` when the statement cannot be prepared or the file does not answer it.
int ReadOneEvent(sqlite3* db, const char* sql, std::initializer_list<long long> params, myeventinfo* out, int notFound,
                 int error, CSaidLines& said) {
    Statement st(db, sql);
    if (!st.ok()) return error;
    st.bindInts(params);
    const int rc = st.step();
    // The end of the rows and a failed step are told apart here, so that a file that cannot be
    // read is not taken for a log without such an event. In both cases out stays untouched.
    if (rc == SQLITE_DONE) return notFound;
    if (rc != SQLITE_ROW) return error;
    if (out != nullptr) ReadEventRow(st.get(), out, said);
    return sqlite3_column_int(st.get(), 0);
}

}  // namespace

// ---- event log -----------------------------------------------------------------------------

void CDatabase::SetHistoryReadHook(std::function<bool()> hook) {
    std::lock_guard<std::mutex> lk(m_queueMutex);
    m_historyReadHook = std::move(hook);
}

// The hook is copied under the lock and called after its release, so a hook may itself call
// something that takes m_queueMutex. Without a hook no read fails here.
bool CDatabase::HistoryReadFails() {
    std::function<bool()> hook;
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        hook = m_historyReadHook;
    }
    return hook && hook();
}

// Finds the nearest event strictly before EventIndex. With events 7 (class 10), 8 and 9 (both
// class 5), asking from 10 gives 9, or 7 when stroke points are skipped. If nothing lies before
// it, the inner MAX is NULL, which equals no EventIndex, and the query gives no row.
int CDatabase::GetLastEventInfo(myeventinfo* out, int EventIndex, bool skipStrokePoints) {
    if (out == nullptr || HistoryReadFails()) return -1;
    const char* sql = skipStrokePoints ? EVENT_COLUMNS
                          "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM "
                          "EventDataInfo WHERE EventIndex <? AND EventClass <> ?) "
                                       : EVENT_COLUMNS
                          "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM "
                          "EventDataInfo WHERE EventIndex <?) ";
    int r = skipStrokePoints ? ReadOneEvent(m_db, sql, {EventIndex, kStrokeTo}, out, INT32_MIN, -1, m_saidOfDamage)
                             : ReadOneEvent(m_db, sql, {EventIndex}, out, INT32_MIN, -1, m_saidOfDamage);
    // With no row, out is as the caller passed it, so the result is the EventIndex it held before
    // the call. Callers must set that field beforehand to recognise this case.
    if (r == INT32_MIN) return out->EventIndex;
    return r == -1 ? -1 : out->EventIndex;
}

// The two forms treat gaps in the numbering differently. Skipping stroke points takes the smallest
// index above EventIndex, however far; otherwise exactly EventIndex + 1 is looked up. With events
// 4 and 6 (neither of class 5), asking from 4 finds 6 in the first form and no row in the second.
// The sum is made in long long, so that INT_MAX does not overflow.
int CDatabase::GetNextEventInfo(myeventinfo* out, int EventIndex, bool skipStrokePoints) {
    if (out == nullptr || HistoryReadFails()) return -1;
    int r = skipStrokePoints
                ? ReadOneEvent(m_db,
                               EVENT_COLUMNS
                               "WHERE EventIndex = (SELECT MIN(EventIndex) AS "
                               "MINVALUE FROM EventDataInfo WHERE EventIndex >? "
                               "AND EventClass <> ?) ",
                               {EventIndex, kStrokeTo}, out, INT32_MIN, -1, m_saidOfDamage)
                : ReadOneEvent(m_db, EVENT_COLUMNS "WHERE EventIndex = ? ", {static_cast<long long>(EventIndex) + 1},
                               out, INT32_MIN, -1, m_saidOfDamage);
    if (r == INT32_MIN) return out->EventIndex;
    return r == -1 ? -1 : out->EventIndex;
}

// Counts events, not strokes: a stroke whose begin and end both name a layer of the set adds two.
// The ids are matched here rather than in SQL, so that a Para1 slightly off a whole number still
// names its layer.
int CDatabase::CountStrokeEventsNaming(const std::set<int>& layers) {
    if (layers.empty()) return 0;
    Statement st(m_db, "SELECT Para1 FROM EventDataInfo WHERE EventClass IN (?, ?)");
    if (!st.ok()) return -1;
    st.bindInts({kBeginOneStroke, kEndOneStroke});
    int count = 0;
    while (st.step() == SQLITE_ROW) {
        int id = 0;
        if (LayerNamedBy(st.get(), 0, id) && layers.count(id) != 0) ++count;
    }
    return count;
}

// Reads the newest event of each class and layer in one pass over the log, so that
// GetMaxEventFromClass can answer from memory instead of running a query per layer. The old cache
// is dropped first: after a failure there is none, and lookups go back to the file.
int CDatabase::ReadNewestLayerEvents(std::initializer_list<int> classes) {
    ForgetNewestLayerEvents();
    auto read = std::make_unique<NewestLayerEvents>();
    read->classes.insert(classes.begin(), classes.end());
    // Loaded once, so that the statement's text, its bound value and the limit remembered with the
    // cache agree even if the member changes meanwhile.
    read->inEffect = m_eventsInEffect.load();
    std::string sql = EVENT_COLUMNS "WHERE EventClass IN (";
    for (size_t i = 0; i < classes.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ") ";
    if (read->inEffect != INT_MAX) sql += "AND EventIndex <= ? ";
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -1;
    int i = 1;
    for (int c : classes) st.bindInt(i++, c);
    if (read->inEffect != INT_MAX) st.bindInt(i++, read->inEffect);
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) {
        int id = 0;
        if (!LayerNamedBy(st.get(), 4, id)) continue;
        const std::pair<int, int> key{sqlite3_column_int(st.get(), 2), id};
        const int index = sqlite3_column_int(st.get(), 0);
        auto found = read->events.find(key);
        // The statement has no ORDER BY, so rows may come in whatever order. If index 12 was
        // stored for a key and 9 follows, 9 is passed over; if 15 follows, it overwrites 12.
        if (found != read->events.end() && found->second.EventIndex >= index) continue;
        ReadEventRow(st.get(), &read->events[key], m_saidOfDamage);
    }
    // A read that broke off may have missed the newest events, and a lookup would then return an
    // older one as the newest. The partial result is dropped.
    if (rc != SQLITE_DONE) return -1;
    m_newestLayerEvents = std::move(read);
    return 0;
}

// The cache is a snapshot. The lookup compares the limit in effect but does not notice rows added
// to or deleted from the log, so after such a change the cache has to be dropped or read again.
void CDatabase::ForgetNewestLayerEvents() { m_newestLayerEvents.reset(); }

// Returns 0 when an event was found, -1 when the query gave no row, and -2 when the statement
// could not be prepared. A layerID or StrokeID of -1 leaves that condition out.
int CDatabase::GetMaxEventFromClass(myeventinfo* out, int EventClass, int layerID, int StrokeID) {
    // The cache answers just what it was built for: a named layer, no stroke condition, the same
    // limit in effect and a class that was read. Without the class test, a class never read would
    // look like one without events.
    if (m_newestLayerEvents != nullptr && layerID != -1 && StrokeID == -1 &&
        m_newestLayerEvents->inEffect == m_eventsInEffect.load() && m_newestLayerEvents->classes.count(EventClass)) {
        auto found = m_newestLayerEvents->events.find({EventClass, layerID});
        // The class was read in full, so a missing key means that the layer has no such event;
        // asking the file again would bring nothing new.
        if (found == m_newestLayerEvents->events.end()) return -1;
        if (out != nullptr) *out = found->second;
        return 0;
    }
    std::string sql = EVENT_COLUMNS
        "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE "
        "EventClass = ? ";
    // Layer ids are compared as doubles: float bounds cannot separate ids above 2^15 by 0.001.
    if (layerID != -1) sql += "AND Para1 > ? AND Para1 < ? ";
    if (StrokeID != -1) sql += "AND StrokeID = ?  ";
    // One load decides both whether the condition is added and whether a value is bound. The
    // conditions are appended in the order in which the values are bound below, and the two must
    // stay in step.
    const int inEffect = m_eventsInEffect.load();
    if (inEffect != INT_MAX) sql += "AND EventIndex <= ? ";
    sql += ") ";
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -2;
    int i = 1;
    st.bindInt(i++, EventClass);
    if (layerID != -1) {
        // For layer 40000 the bounds are 39999.999 and 40000.001. Floats near there are 1/256
        // apart, so as floats both would round to 40000 and the strict comparisons would match
        // nothing.
        st.bindDouble(i++, static_cast<double>(layerID) - 0.001);
        st.bindDouble(i++, static_cast<double>(layerID) + 0.001);
    }
    if (StrokeID != -1) st.bindInt(i++, StrokeID);
    if (inEffect != INT_MAX) st.bindInt(i++, inEffect);
    if (st.step() != SQLITE_ROW) return -1;
    if (out != nullptr) ReadEventRow(st.get(), out, m_saidOfDamage);
    return 0;
}

// Rows are added to what out already holds, and in no promised order, as the statement has no
// ORDER BY.
int CDatabase::GetAllSetBackgroundEvents(std::vector<myeventinfo>& out) {
    Statement st(m_db, EVENT_COLUMNS "WHERE EventClass = ? ");
    if (!st.ok()) return -1;
    st.bindInt(1, kSetBackgroundOld);
    while (st.step() == SQLITE_ROW) {
        myeventinfo ev;
        ReadEventRow(st.get(), &ev, m_saidOfDamage);
        out.push_back(std::move(ev));
    }
    return 0;
}

int CDatabase::GetMaxEventIndex() {
    if (HistoryReadFails()) return -1;
    return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo", {}, 0);
}

int CDatabase::GetMaxEventIndexStroke(int StrokeID) {
    return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE StrokeID = ?", {StrokeID}, 0);
}

int CDatabase::GetStrokeFromEventIndex(int EventIndex) {
    return QueryInt("SELECT StrokeID FROM EventDataInfo WHERE EventIndex = ?", {EventIndex}, -1);
}

int CDatabase::GetEventClassFromEventIndex(int EventIndex) {
    return QueryInt("SELECT EventClass FROM EventDataInfo WHERE EventIndex = ?", {EventIndex}, -1);
}

int CDatabase::GetMaxStrokeClassFromEventIndex(int EventIndex) {
    // A stroke's begin counts as well: in a sound log its end follows it (an undo takes a stroke
    // back whole), and in one whose end was lost to damage the stroke is still one in effect,
    // whose cells a cut of the history must keep.
    return QueryInt(
        "SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventIndex <= ? AND "
        "(EventClass = ? OR EventClass = ? OR EventClass = ?)",
        {EventIndex, kEndOneStroke, kLayerCopy, kBeginOneStroke}, 0);
}

// Looks at the whole log, also above the point where the history stands, and counts layer
// conversions too; GetMaxStrokeClassFromEventIndex does neither.
int CDatabase::GetMaxLoggedStroke() {
    return QueryInt("SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventClass IN (?, ?, ?, ?)",
                    {kBeginOneStroke, kEndOneStroke, kLayerCopy, kLayerConvert}, 0);
}

// Binds the same statement and the same values as CutCopyHistory, so that a copy cut at an event
// loses the same events as the document would. Change both together.
int CDatabase::DeleteAboveEvents(int EventIndex) {
    return ExecWrite(kestrum_store::kDeleteAboveEvents, {EventIndex, 3, 4, 7, 8});
}

int CDatabase::DeleteAboveAllEvents(int EventIndex) {
    return ExecWrite("DELETE FROM EventDataInfo WHERE EventIndex > ?", {EventIndex});
}

// Despite the name's likeness to DeleteAboveEvents, the bound is a stroke number, not an event
// index. With 20, a class 10 event of stroke 19 goes, while a class 6 event of stroke 19 stays, as
// does stroke 20 itself.
int CDatabase::DeleteBelowEvents(int StrokeID) {
    return ExecWrite(
        "DELETE FROM EventDataInfo WHERE StrokeID < ? AND EventClass != ? AND "
        "EventClass != ? AND EventClass != ? AND EventClass != ? AND EventClass != "
        "? AND EventClass != ?",
        {StrokeID, 1, 2, 6, 9, 3, 7});
}

// Lowers greater stroke numbers to the given one: with 12, an event of stroke 15 becomes one of
// stroke 12, and one of stroke 9 is unchanged.
int CDatabase::AlterEventsStrokeID(int StrokeID) {
    return ExecWrite("UPDATE EventDataInfo SET StrokeID = ? WHERE StrokeID > ?", {StrokeID, StrokeID});
}

int CDatabase::DeleteAndAlterEvents(int n) {
    DeleteAboveEvents(n);
    if (GetMaxEventIndexStroke(n) != GetMaxEventIndex()) AlterEventsStrokeID(n);
    return 0;
}

// ---- layer table ---------------------------------------------------------------------------

namespace {
// Shared by all open documents. WriteHeldLayerRows hands it on, and DirectWritesLocked calls it
// after each row applied, before the commit, with the count so far starting at 1.
CDatabase::LayerRowHook s_layerRowHook = nullptr;

// ReadLayerRow reads these by position, and GetLayerRowsToOpen tests bDelete as column 9. A column
// added or moved here must be moved there as well.
const char* const kLayerColumns =
    "layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,nAlpha ,nMethod, bActive, bDelete, nLeft, "
    "nTop, nWidth, nHeight";

// A stored integer as an int; what is no whole number of the int range (a text, a fraction, NULL,
// a number beyond int) reads as the smallest int, which lies outside every range of a layer
// setting (MakeLayerRowSound), instead of as whatever its low 32 bits or its conversion make.
int IntHeld(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return std::numeric_limits<int>::min();
    const sqlite3_int64 i = sqlite3_value_int64(v);
    // Without this test 4294967297 would read as 1, its low 32 bits, and a damaged number would
    // pass for a sound setting.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::min();
    return int(i);
}

// A stored order: a number, or NaN (out of range) for anything else.
double Order(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    // SQLite would convert a text without digits or a NULL to 0, which would look like a real
    // order.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::numeric_limits<double>::quiet_NaN();
    return sqlite3_value_double(v);
}

// A row of kLayerColumns.
void ReadLayerRow(const kestrum_store::RowValues& v, qv_layer_info& row) {
    row.layerID = IntHeld(v[0]);
    row.layerType = IntHeld(v[1]);
    row.dOrder = Order(v[2]);
    int* rest[] = {&row.bVisible, &row.nOffsetX, &row.nOffsetY, &row.nAlpha, &row.nMethod, &row.bActive,
                   &row.bDelete,  &row.nLeft,    &row.nTop,     &row.nWidth, &row.nHeight};
    for (int i = 0; i < 11; ++i) *rest[i] = IntHeld(v[3 + i]);
}

void ReadLayerRow(sqlite3_stmt* s, qv_layer_info& row) { ReadLayerRow(kestrum_store::RowValues(s), row); }

// Whether the value is what SQL's "IS 1" takes for one: the number 1, whole or real (a text "1"
// is not one).
bool StoredAsOne(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) == 1;
    case SQLITE_FLOAT:
        return sqlite3_value_double(v) == 1.0;
    default:
        return false;
    }
}

// Every row the statement gives; -1 for none.
int ReadLayerRows(Statement& st, std::vector<qv_layer_info>& out) {
    out.clear();
    while (st.step() == SQLITE_ROW) {
        qv_layer_info row;
        ReadLayerRow(st.get(), row);
        out.push_back(row);
    }
    // An empty result and a failed read both give -1; callers cannot tell them apart.
    return out.empty() ? -1 : 0;
}
}  // namespace

void CDatabase::SetLayerRowHook(LayerRowHook hook) { s_layerRowHook = hook; }

// Holds back a write made inside a LayerRowsTransaction of the calling thread. False means that no
// such transaction is open on this thread, and the caller writes at once.
bool CDatabase::HoldLayerWrite(const kestrum_store::DirectWrite& write) {
    std::lock_guard<std::mutex> lk(m_layerTransactionMutex);
    if (m_layerTransactionDepth == 0 || m_layerTransactionThread != std::this_thread::get_id()) return false;
    m_heldLayerWrites.push_back(write);
    return true;
}

int CDatabase::UpdateOrCreateLayer(qv_layer_info* row) {
    if (row == nullptr) return 0;
    const kestrum_store::DirectWrite write = kestrum_store::LayerRowWrite(*row);
    // 0 means here that the write is held, not that the file has it; it is written when the
    // outermost transaction ends.
    if (HoldLayerWrite(write)) return 0;
    // DirectWrites gives 0 just for a write the file took. One kept in memory for a copy returns
    // -1, as a refused one does.
    return DirectWrites({write});
}

int CDatabase::UpdateDeleteLayer(int bDelete, int layerID) {
    const kestrum_store::DirectWrite write = kestrum_store::DeleteFlagWrite(layerID, bDelete);
    // Flags are held in the same list as whole rows, so a row and a later change of its flag reach
    // the file in the order they were made.
    if (HoldLayerWrite(write)) return 0;
    return DirectWrites({write});
}

// Transactions nest on one thread. With two open, the inner destructor lowers the depth from 2 to
// 1 and returns, and the outer one writes the rows of both. The document must outlive the object,
// whose destructor uses it.
CDatabase::LayerRowsTransaction::LayerRowsTransaction(CDatabase* db) : m_db(db) {
    std::lock_guard<std::mutex> lk(m_db->m_layerTransactionMutex);
    // One thread writes layer rows (the canvas's); a transaction of another would mix them.
    KS_CHECK(m_db->m_layerTransactionDepth == 0 || m_db->m_layerTransactionThread == std::this_thread::get_id());
    if (m_db->m_layerTransactionDepth++ == 0) m_db->m_layerTransactionThread = std::this_thread::get_id();
}

CDatabase::LayerRowsTransaction::~LayerRowsTransaction() {
    {
        std::lock_guard<std::mutex> lk(m_db->m_layerTransactionMutex);
        if (--m_db->m_layerTransactionDepth > 0) return;
    }
    // Called after the lock is released, because WriteHeldLayerRows takes the same mutex, which a
    // thread cannot lock twice.
    m_db->WriteHeldLayerRows();
}

void CDatabase::WriteHeldLayerRows() {
    std::vector<kestrum_store::DirectWrite> writes;
    {
        std::lock_guard<std::mutex> lk(m_layerTransactionMutex);
        // The list is taken out under the lock and written without it, as the write may have to
        // wait for the save thread. If nothing was held, DirectWrites returns at once and no
        // transaction is begun.
        writes.swap(m_heldLayerWrites);
    }
    // One change, in one transaction (or one savepoint of the save thread's).
    DirectWrites(std::move(writes), s_layerRowHook);
}

// A negative id reads all layers not deleted. The SQL test demands a bDelete of 0, so a row whose
// flag is NULL or 2 is missing here, although GetLayerRowsToOpen would not pass it over as
// deleted.
int CDatabase::GetLayerInfo(int layerID, std::vector<qv_layer_info>& out) {
    const std::string sql =
        std::string("SELECT ") + kLayerColumns +
        (layerID < 0 ? " FROM Layer where bDelete = 0" : " FROM Layer where layerID = ? AND bDelete = 0");
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -1;
    if (layerID >= 0) st.bindInt(1, layerID);
    return ReadLayerRows(st, out);
}

int CDatabase::GetLayerRowsToOpen(std::vector<qv_layer_info>& out) {
    // Every row, once, those of deleted layers left out of the canvas.
    const std::string sql = std::string("SELECT ") + kLayerColumns + " FROM Layer ORDER BY layerID";
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -1;
    out.clear();
    int leftOut = 0;
    while (st.step() == SQLITE_ROW) {
        const kestrum_store::RowValues values(st.get());
        // Tested before the id, so that a deleted row with a damaged id is not counted among those
        // reported as left out.
        if (StoredAsOne(values[9])) continue;  // bDelete
        qv_layer_info row;
        ReadLayerRow(values, row);
        // A row whose id is no layer's cannot be told from another layer's: it is left out.
        if (IsOpeningLayerID(row.layerID, row.layerType))
            out.push_back(row);
        else
            ++leftOut;
    }
    if (leftOut > 0) {
        m_layerRowsWithoutID = leftOut;
        std::fprintf(stderr, "kestrum: \"%s\": %d layer rows have an id that is no layer id; they are left out\n",
                     kestrum_common::SayablePath(m_fileName).c_str(), leftOut);
    }
    return out.empty() ? -1 : 0;
}

// Finds deleted layers too, unlike GetLayerInfo. When it returns -1, out is unchanged.
int CDatabase::GetLayerRow(int layerID, qv_layer_info& out) {
    const std::string sql = std::string("SELECT ") + kLayerColumns + " FROM Layer where layerID = ?";
    Statement st(m_db, sql.c_str());
    if (!st.ok()) return -1;
    st.bindInt(1, layerID);
    if (st.step() != SQLITE_ROW) return -1;
    ReadLayerRow(st.get(), out);
    return 0;
}

int CDatabase::GetMaxLayerID(bool all) {
    // Ids that are no layer's (damage) give no new id.
    Statement st(m_db, "SELECT MAX(layerID) FROM Layer WHERE typeof(layerID) = 'integer' AND layerID BETWEEN 0 AND ?");
    if (!st.ok()) {
        KS_TRACE("Error4:%s\n", m_db ? kestrum_common::Sayable(sqlite3_errmsg(m_db)).c_str() : "no document");
        return -1;
    }
    // Unless all is asked for, ids from FIRST_MASK_LAYER_ID on are ignored, so that one high mask
    // id does not push up the maximum of the other layers.
    st.bindInt(1, all ? STORED_NUMBER_LIMIT : FIRST_MASK_LAYER_ID - 1);
    const int rc = st.step();
    // MAX over no rows still gives one row, holding NULL, which reads as 0. A table without layers
    // therefore answers 0, the same as one whose highest id is 0.
    if (rc == SQLITE_ROW) return sqlite3_column_int(st.get(), 0);
    return rc == SQLITE_DONE ? 0 : -1;
}

// Removes the row itself, where UpdateDeleteLayer sets its flag. It is not held by a
// LayerRowsTransaction: it reaches the file ahead of row writes still held at that moment.
int CDatabase::DeleteLayer(int layerID) { return ExecWrite("DELETE FROM Layer WHERE layerID = ?", {layerID}); }

int CDatabase::DeleteLayersInfo() { return ExecWrite("DELETE FROM Layer", {}); }
