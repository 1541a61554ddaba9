// The one rule for names of a drawing's file and the one way its texts are said: names compared
// by all their bytes (a NUL byte is part of a name) with ASCII letters folded only, plain names
// told from those holding control bytes; texts made printable (control bytes, DEL, bytes that are
// no UTF-8, C1, line separators and direction controls escaped), cut at a character within their
// bound with an ellipsis, and given back unchanged when said again.
#include <gtest/gtest.h>

#include <string>

#include "StoreTestUtil.h"
#include "TempDir.h"
#include "kestrum/common/Names.h"
#include "kestrum/files/ObjectList.h"
#include "kestrum/common/Sayable.h"

using kestrum_common::IsPlainName;
using kestrum_common::NameBeginsWith;
using kestrum_common::SameName;
using kestrum_common::Sayable;
using kestrum_common::SayableName;
using kestrum_common::SayablePath;

namespace {

const std::string kEllipsis = "\xe2\x80\xa6";

}  // namespace

TEST(NamesRule, NamesAreTheSameByAllTheirBytesWithAsciiLettersFolded) {
    struct Case {
        const char* name;
        std::string a, b;
        bool same;
    } cases[] = {
        {"letter case", "StrokesDataInfo", "strokesdatainfo", true},
        {"capitals", "Layer", "LAYER", true},
        {"a NUL and more after", "Layer", std::string("Layer\0z", 7), false},
        {"a NUL after", "Layer", std::string("Layer\0", 6), false},
        {"a NUL inside", "Layer", std::string("La\0yer", 6), false},
        {"both cut at a NUL", std::string("Layer\0a", 7), std::string("Layer\0b", 7), false},
        {"non-ASCII letters keep their case", "\xc3\xa9", "\xc3\x89", false},
        {"a prefix", "Layer", "Layers", false},
        {"empty", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameName(c.a, c.b), c.same);
        EXPECT_EQ(SameName(c.b, c.a), c.same);
    }
    EXPECT_TRUE(NameBeginsWith("SQLITE_STAT1", "sqlite_stat"));
    EXPECT_FALSE(NameBeginsWith(std::string("sqlite\0_stat1", 13), "sqlite_"));
    EXPECT_FALSE(NameBeginsWith("sql", "sqlite_"));
}

TEST(NamesRule, OnlyANameWithoutControlBytesIsPlain) {
    EXPECT_TRUE(IsPlainName("Layer"));
    EXPECT_TRUE(IsPlainName("a b\xc3\xa9"));
    for (const std::string& name : {std::string(), std::string("Layer\0", 6), std::string("x\x1b[2J"),
                                    std::string("a\nb"), std::string("bell\a"), std::string("del\x7f")})
        EXPECT_FALSE(IsPlainName(name)) << Sayable(name);
}

TEST(NamesRule, ATextOfAFileIsSaidPrintableBoundedAndTheSameWhenSaidAgain) {
    struct Case {
        const char* name;
        std::string text, said;
    } cases[] = {
        {"plain", "Layer", "Layer"},
        {"escape sequences and a forged line", "x\x1b[2J\x1b]0;t\x07\nkestrum: sound",
         "x\\x1b[2J\\x1b]0;t\\x07\\x0akestrum: sound"},
        {"NUL, carriage return, DEL", std::string("a\0b\rc\x7f", 6), "a\\x00b\\x0dc\\x7f"},
        {"bytes that are no UTF-8", "\xff\xc3(\xe2\x80", "\\xff\\xc3(\\xe2\\x80"},
        {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"C1 controls, line separators, direction controls", "\xc2\x9b\xe2\x80\xa8\xe2\x80\xae\xe2\x81\xa6",
         "\\u009b\\u2028\\u202e\\u2066"},
        {"characters shown as nothing", "Layer\xe2\x80\x8b\xc2\xad\xef\xbb\xbf\xe2\x81\xa0\xf3\xa0\x80\x81",
         "Layer\\u200b\\u00ad\\ufeff\\u2060\\ue0001"},
        {"letters of other scripts kept", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xa8",
         "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xa8"},
        {"a backslash kept", "a\\x1b", "a\\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sayable(c.text), c.said);
        EXPECT_EQ(Sayable(c.said), c.said);
    }
    EXPECT_EQ(SayableName(""), "\"\"");
    EXPECT_EQ(SayableName(SayableName("")), "\"\"");
}

TEST(NamesRule, ALongTextIsCutAtACharacterWithinItsBound) {
    const std::string long64(64 << 10, 'n');
    EXPECT_EQ(SayableName(long64), std::string(kestrum_common::kSaidNameBytes - 3, 'n') + kEllipsis);
    // Escapes and characters of several bytes are never cut in two.
    for (const std::string& unit :
         {std::string("\x1b"), std::string("\xe6\x97\xa5"), std::string("\xf0\x9f\x8e\xa8")}) {
        std::string text;
        while (text.size() < 4096) text += unit;
        for (size_t bound : {size_t(10), size_t(11), size_t(12), size_t(13), size_t(200)}) {
            const std::string said = Sayable(text, bound);
            SCOPED_TRACE(said);
            EXPECT_LE(said.size(), bound);
            ASSERT_GE(said.size(), kEllipsis.size());
            EXPECT_EQ(said.substr(said.size() - kEllipsis.size()), kEllipsis);
            const std::string body = said.substr(0, said.size() - kEllipsis.size());
            const std::string piece = unit == "\x1b" ? "\\x1b" : unit;
            EXPECT_EQ(body.size() % piece.size(), 0u);
            EXPECT_EQ(Sayable(said, bound), said);
        }
    }
}

TEST(NamesRule, APathIsSaidPrintableAndWholeUpToTheLongestPathTheSystemTakes) {
    // An ordinary long path, of names in other scripts, is said whole.
    std::string ordinary;
    while (ordinary.size() < kestrum_common::kSaidPathBytes - 64) ordinary += "/dossier \xc3\xa9t\xc3\xa9 \xe6\x97\xa5";
    EXPECT_EQ(SayablePath(ordinary), ordinary);
    EXPECT_EQ(SayablePath(std::string(kestrum_common::kSaidPathBytes, 'p')),
              std::string(kestrum_common::kSaidPathBytes, 'p'));
    // A folder named to act on a terminal and forge a line.
    EXPECT_EQ(SayablePath("/tmp/ln\x1b[2J\x1b]0;T\x07\nkestrum: forged/x.qvdb"),
              "/tmp/ln\\x1b[2J\\x1b]0;T\\x07\\x0akestrum: forged/x.qvdb");
    // Longer than any path: cut, within the bound.
    const std::string said = SayablePath(std::string(200 << 10, 'A'));
    EXPECT_EQ(said, std::string(kestrum_common::kSaidPathBytes - 3, 'A') + kEllipsis);
    EXPECT_EQ(SayablePath(said), said);
    EXPECT_EQ(SayablePath(static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(SayablePath(""), "");
}

// The list of a file's objects is looked up by the one rule: a store name in other letters, or an
// entry's type in capitals, is the same name; a name with a NUL byte after it or inside is none.
TEST(NamesRule, TheListOfObjectsIsLookedUpByTheOneRule) {
    pelorin_test::TempDir dir;
    const std::string path = dir.file("list.db");
    {
        store_test::RawDb raw(path);
        ASSERT_TRUE(
            raw.exec("CREATE TABLE historyposition(id INTEGER PRIMARY KEY, EventIndex, NewestEventIndex);"
                     "CREATE TABLE StrokesDataInfo(StrokeID, posX, posY, layerID, getData, PRIMARY KEY(StrokeID, posX, "
                     "posY));"
                     "CREATE INDEX StrokesDataInfoIndex1 ON StrokesDataInfo(StrokeID);"
                     "CREATE TABLE decoy(a); CREATE TABLE other(a);"))
            << sqlite3_errmsg(raw.get());
        ASSERT_TRUE(raw.exec(
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET tbl_name = 'STROKESDATAINFO' WHERE name = 'StrokesDataInfoIndex1';"
            "UPDATE sqlite_master SET type = 'TABLE' WHERE name = 'other';"
            // (SQLite reads the entry's name as far as its NUL: "Layer", as its definition says)
            "UPDATE sqlite_master SET name = CAST(X'4C61796572007A' AS TEXT), tbl_name = CAST(X'4C61796572007A' AS "
            "TEXT), sql = 'CREATE TABLE Layer(a)' WHERE name = 'decoy';"))
            << sqlite3_errmsg(raw.get());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const kestrum_files::ObjectList listed(db);
    ASSERT_TRUE(listed.Read());
    struct Case {
        const char* name;
        std::string type, looked;
        bool found;
    } cases[] = {
        {"in other letters", "table", "HistoryPosition", true},
        {"in capitals", "table", "HISTORYPOSITION", true},
        {"its type in capitals", "table", "other", true},
        {"of another type", "index", "historyposition", false},
        {"with a NUL after", "table", std::string("historyposition\0", 16), false},
        {"cut at its NUL", "table", "Layer", false},
        {"whole, its NUL too", "table", std::string("layer\0Z", 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed.Find(c.type, c.looked) != nullptr, c.found);
    }
    // The entry as stored, every byte.
    ASSERT_NE(listed.Find("table", std::string("LAYER\0z", 7)), nullptr);
    EXPECT_EQ(listed.Find("table", std::string("LAYER\0z", 7))->name, std::string("Layer\0z", 7));
    // An index whose entry names its table in other letters is that table's.
    ASSERT_EQ(listed.DefinedOn("index", "StrokesDataInfo").size(), 1u);
    EXPECT_EQ(listed.DefinedOn("index", "StrokesDataInfo")[0]->name, "StrokesDataInfoIndex1");
    EXPECT_EQ(kestrum_files::DefinitionOf(db, *listed.DefinedOn("index", "strokesdatainfo")[0]),
              "CREATE INDEX StrokesDataInfoIndex1 ON StrokesDataInfo(StrokeID)");
    // (the index SQLite made for the key holds no definition)
    EXPECT_TRUE(listed.Names("sqlite_autoindex_StrokesDataInfo_1"));
    EXPECT_TRUE(listed.Names("SQLITE_AUTOINDEX_STROKESDATAINFO_1"));
    // Columns too.
    EXPECT_TRUE(kestrum_files::HasColumn(db, "StrokesDataInfo", "LAYERID"));
    EXPECT_FALSE(kestrum_files::HasColumn(db, "StrokesDataInfo", std::string("layerID\0", 8)));
    sqlite3_close(db);
}
