// What the check found is believed only where this library stored it, in a working copy made for
// this user. A drawing handed over carrying a table of findings in the store's shape, with each kind
// of claim a check stores (the file damaged, rows lost, a table lost, a journal not played, objects
// left out, the file kept aside, a private copy, a token of its own), or the same claims made under
// a real token of this user's, in the library's own table whose rows were changed and added to
// (as whoever may write a file that carries it can): through the open in place and
// the copy export, of a sound file and of a damaged one, the drawing says what the check finds in
// it and no more, and its table is left out of the copy and said as an object Pelorin never makes.
// The findings the library stored itself are said by opens in other processes until the copy's
// token is dropped from the user's registry (then they are not, and nothing fails); a copy made
// for another user says nothing it holds to this one; the registry keeps its newest tokens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EnvSetting.h"
#include "OpeningFixtures.h"
#include "SelfAsChild.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"
#include "kestrum/opening/Findings.h"
#include "kestrum/opening/FindingsTokens.h"

using namespace opening_test;
using pelorin_test::EnvSetting;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

const char kTableOfFindings[] = "CREATE TABLE FileCheckFindings(finding TEXT, type TEXT, name TEXT, number INTEGER)";
const char kTableLeftOut[] = "table FileCheckFindings";

// The objects the findings say were left out, "type name", sorted.
std::vector<std::string> LeftOut(const kestrum_opening::CheckFindings& findings) {
    std::vector<std::string> said;
    for (const kestrum_opening::CheckFindings::Object& o : findings.leftOut) said.push_back(o.type + " " + o.name);
    std::sort(said.begin(), said.end());
    return said;
}

// In the child: opens the drawing in place and prints the damage its store found and what it says
// was left out ("64|table t,trigger u"; "-1|" when it does not open).
constexpr const char* kOpenVariable = "PELORIN_TEST_OPEN_AND_SAY_FINDINGS";
void OpenAndSayFindings(const char* path) {
    CDatabase db(path, 8000);
    std::string line = std::to_string(db.IsOpen() ? db.GetOpeningDamage() : -1) + "|";
    if (db.IsOpen()) {
        const std::vector<std::string> leftOut = LeftOut(db.GetCheckFindings());
        for (size_t i = 0; i < leftOut.size(); ++i) line += (i > 0 ? "," : "") + leftOut[i];
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
const bool kIsOpeningChild = pelorin_test::RunJobWhenChild(kOpenVariable, OpenAndSayFindings);

// In the child: makes the working copy of "SOURCE\nDESTINATION" and prints its status.
constexpr const char* kCopyVariable = "PELORIN_TEST_COPY_FOR_OPENING";
void CopyForOpening(const char* paths) {
    const std::string both(paths);
    const size_t end = both.find('\n');
    std::printf("%d\n", ZPD_CopyDocumentForOpening(both.substr(0, end).c_str(), both.substr(end + 1).c_str()));
    std::fflush(stdout);
}
const bool kIsCopyingChild = pelorin_test::RunJobWhenChild(kCopyVariable, CopyForOpening);

std::string FindingsSaidByAnotherProcess(const std::string& path) {
    std::string said = pelorin_test::OutputOfChildJob(kOpenVariable, path);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return said;
}

int CopiedByAnotherProcess(const std::string& source, const std::string& destination) {
    const std::string said = pelorin_test::OutputOfChildJob(kCopyVariable, source + "\n" + destination);
    return said.empty() ? -1 : std::atoi(said.c_str());
}

// The rows of the table of findings of the file at path, "finding|type|name|number".
std::vector<std::string> StoredRows(const std::string& path) {
    return RawDb(path).rows("SELECT finding, type, name, number FROM FileCheckFindings");
}

// A kind of claim a drawing's own table of findings makes: its rows, and a text of them that is
// never to be said.
struct Claim {
    const char* name;
    std::vector<std::string> rows;  // "finding|type|name|number"
    const char* words;
};

const Claim kClaims[] = {
    {"TheFileDamaged", {"fileDamaged|||1"}, nullptr},
    {"RowsLost", {"rowsLost|||9223372036854775807"}, nullptr},
    {"PagesOfRowsLost", {"stretchesLost|||3", "schemaEntriesLost|||2"}, nullptr},
    {"ATableLost", {"tableLost|table|ForgedTable|0"}, "ForgedTable"},
    {"AJournalNotPlayed", {"journalUnplayed|file|drawing.qvdb-journal|0"}, "drawing.qvdb-journal"},
    {"ATriggerLeftOut", {"leftOut|trigger|deleteEverything|0"}, "deleteEverything"},
    {"TheFileKeptAside", {"keptAside|file|/home/ann/important.qvdb|0"}, "important.qvdb"},
    {"APrivateCopy", {"privateCopy|file|/home/ann/private.qvdb|0"}, "private.qvdb"},
    {"ATokenOfItsOwn", {"token||0123456789abcdef0123456789abcdef|0", "fileDamaged|||1"}, nullptr},
    {"ATokenThatIsAPath", {"token||../../../../../../../../etc/passwd|0", "rowsLost|||7"}, nullptr},
};

// Whose token the claim is made under.
enum class Token {
    None,  // no token, or one of the claim's own (as its rows say)
    // A real one, registered for this user: the library's own table of findings stored in the
    // drawing, its one finding after the token changed into the claim's first row and the rest
    // added after it, as whoever may write a file that carries that table can.
    Real,
};

// The values of a row, "finding|type|name|number", as SQL: "'finding', 'type', 'name', number".
std::string ValuesOf(const std::string& row) {
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t bar = row.find('|', at);
        fields.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    EXPECT_EQ(fields.size(), 4u) << row;
    fields.resize(4);
    return "'" + fields[0] + "', '" + fields[1] + "', '" + fields[2] + "', " + fields[3];
}

// Writes the claim's rows into a table of findings of the store's shape in the drawing at path,
// under the token said.
void Forge(const std::string& path, const Claim& claim, Token token) {
    RawDb raw(path);
    std::vector<std::string> rows = claim.rows;
    if (token == Token::Real) {
        kestrum_opening::CheckFindings genuine;
        genuine.leftOut.push_back({"trigger", "genuineTrigger"});
        ASSERT_EQ(kestrum_opening::StoreFindings(raw.get(), genuine), SQLITE_OK);
        ASSERT_EQ(raw.one("SELECT count(*) FROM FileCheckFindings"), "2");
        ASSERT_TRUE(raw.exec("UPDATE FileCheckFindings SET (finding, type, name, number) = (" + ValuesOf(rows[0]) +
                             ") WHERE finding = 'leftOut'"));
        rows.erase(rows.begin());
    } else {
        ASSERT_TRUE(raw.exec(kTableOfFindings));
    }
    for (const std::string& row : rows)
        ASSERT_TRUE(raw.exec("INSERT INTO FileCheckFindings VALUES(" + ValuesOf(row) + ")"));
}

enum class Route { InPlace, CopyExport };

// What an open of a drawing found, and where the drawing it opened is.
struct Opened {
    bool open = false;
    int damage = 0;
    kestrum_opening::CheckFindings findings;
    std::string said, file;
};

Opened Open(const std::string& path, Route route) {
    Opened o;
    testing::internal::CaptureStderr();
    o.file = path;
    bool copied = true;
    if (route == Route::CopyExport) {
        o.file = path + ".working";
        copied = ZPD_CopyDocumentForOpening(path.c_str(), o.file.c_str()) == ZPD_COPY_OK;
    }
    if (copied) {
        CDatabase db(o.file.c_str(), 8000);
        o.open = db.IsOpen();
        o.damage = db.GetOpeningDamage();
        o.findings = db.GetCheckFindings();
        if (!o.findings.privateCopy.empty()) o.file = o.findings.privateCopy;
    }
    o.said = testing::internal::GetCapturedStderr();
    return o;
}

struct FileState {
    const char* name;
    bool damaged;  // a page of an index of the store zeroed: the file is read row by row
};
const FileState kFileStates[] = {{"Sound", false}, {"Damaged", true}};

class ForgedFindingsTest : public testing::TestWithParam<std::tuple<Claim, Route, FileState, Token>> {
protected:
    // (the tokens of this test's copies go to a registry of its own)
    TempDir dir;
    const std::string state = dir.file("state");
    const EnvSetting stateFolder{"XDG_STATE_HOME", state.c_str()};
};

}  // namespace

TEST_P(ForgedFindingsTest, NothingTheDrawingClaimsIsSaidAndItsTableIsLeftOutAndSaidAsForeign) {
    const Claim& claim = std::get<0>(GetParam());
    const Route route = std::get<1>(GetParam());
    const FileState& file = std::get<2>(GetParam());
    const Token token = std::get<3>(GetParam());
    const std::string made = dir.file("made.qvdb"), forged = dir.file("drawing.qvdb"), plain = dir.file("plain.qvdb");
    MakeDrawing(made, 12);
    fs::copy_file(made, forged);
    fs::copy_file(made, plain);
    Forge(forged, claim, token);
    if (file.damaged) {
        for (const std::string& path : {forged, plain}) ZeroRootPageOf(path, "StrokesDataInfoIndex1");
    }

    // The same drawing without the table, opened the same way, says what the check truly finds.
    const Opened truly = Open(plain, route);
    const Opened o = Open(forged, route);
    ASSERT_TRUE(truly.open) << truly.said;
    ASSERT_TRUE(o.open) << o.said;
    EXPECT_EQ(o.damage, truly.damage | ZPD_DAMAGE_FOREIGN_OBJECTS) << o.said;
    EXPECT_EQ(o.findings.fileDamaged, truly.findings.fileDamaged);
    EXPECT_EQ(o.findings.rowsLost, truly.findings.rowsLost);
    EXPECT_EQ(o.findings.stretchesLost, truly.findings.stretchesLost);
    EXPECT_EQ(o.findings.schemaEntriesLost, truly.findings.schemaEntriesLost);
    EXPECT_EQ(o.findings.tablesLost, truly.findings.tablesLost);
    EXPECT_EQ(o.findings.journalsUnplayed, truly.findings.journalsUnplayed);
    EXPECT_EQ(o.findings.privateCopy.empty(), truly.findings.privateCopy.empty());
    // (kept aside only by the open in place, which replaces a file holding what Pelorin never makes)
    EXPECT_TRUE(o.findings.keptAside.empty() || o.findings.keptAside == forged + ".damaged") << o.findings.keptAside;
    std::vector<std::string> leftOut = LeftOut(truly.findings);
    leftOut.push_back(kTableLeftOut);
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(LeftOut(o.findings), leftOut) << o.said;

    EXPECT_NE(o.said.find(std::string("its ") + kTableLeftOut + " was not made by Pelorin"), std::string::npos)
        << o.said;
    if (claim.words != nullptr) {
        EXPECT_EQ(o.said.find(claim.words), std::string::npos) << o.said;
    }
    EXPECT_EQ(o.said.find("not played"), std::string::npos) << o.said;
    // The drawing opened holds none of the claimed rows (but those its own check stores), and a
    // later open in another process says what this one said.
    const std::vector<std::string> stored = StoredRows(o.file), storedTruly = StoredRows(truly.file);
    for (const std::string& row : claim.rows) {
        const bool claimed = std::find(stored.begin(), stored.end(), row) != stored.end();
        EXPECT_EQ(claimed, std::find(storedTruly.begin(), storedTruly.end(), row) != storedTruly.end()) << row;
    }
    std::string again = std::to_string(o.damage) + "|";
    for (size_t i = 0; i < LeftOut(o.findings).size(); ++i) again += (i > 0 ? "," : "") + LeftOut(o.findings)[i];
    EXPECT_EQ(FindingsSaidByAnotherProcess(o.file), again);
}

INSTANTIATE_TEST_SUITE_P(EachClaimEachRoute, ForgedFindingsTest,
                         testing::Combine(testing::ValuesIn(kClaims),
                                          testing::Values(Route::InPlace, Route::CopyExport),
                                          testing::ValuesIn(kFileStates), testing::Values(Token::None, Token::Real)),
                         [](const testing::TestParamInfo<std::tuple<Claim, Route, FileState, Token>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Route::InPlace ? "_InPlace_" : "_CopyExport_") +
                                    std::get<2>(info.param).name +
                                    (std::get<3>(info.param) == Token::Real ? "_UnderARealToken" : "");
                         });

namespace {

class TheCopysFindingsTest : public testing::Test {
protected:
    void SetUp() override {
        MakeDrawing(source, 12);
        ASSERT_TRUE(RawDb(source).exec(kForeignTrigger));
        fs::create_directory(state);
        chmod(state.c_str(), 0700);
    }

    // The entries of this user's registry of tokens.
    std::vector<fs::path> Registered() const {
        std::vector<fs::path> entries;
        if (fs::is_directory(registry))
            for (const auto& e : fs::directory_iterator(registry)) entries.push_back(e.path());
        return entries;
    }

    TempDir dir;
    const std::string source = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
    const std::string state = dir.file("state"), registry = state + "/pelorin/findings";
    const EnvSetting stateFolder{"XDG_STATE_HOME", state.c_str()};
};

}  // namespace

TEST_F(TheCopysFindingsTest, AreSaidInEveryOtherProcessUntilItsTokenIsDroppedThenNotAndNothingFails) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& entry)> drop;
    } cases[] = {
        {"its entry removed", [](const fs::path& entry) { fs::remove(entry); }},
        {"its entry a link to a file",
         [](const fs::path& entry) {
             const fs::path elsewhere = entry.parent_path().parent_path() / "elsewhere";
             std::ofstream(elsewhere).flush();
             fs::remove(entry);
             fs::create_symlink(elsewhere, entry);
         }},
        {"the registry's folder open to others",
         [](const fs::path& entry) { chmod(entry.parent_path().c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state + "/pelorin");
        fs::remove(copy);
        // Made in one process, opened in others: said by each.
        ASSERT_EQ(CopiedByAnotherProcess(source, copy), ZPD_COPY_OK);
        const std::vector<fs::path> tokens = Registered();
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), "64|trigger t1");
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), "64|trigger t1");
        // Its token dropped: its table is no longer believed, and nothing it holds is said.
        c.drop(tokens[0]);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), "64|" + std::string(kTableLeftOut));
        EXPECT_EQ(CellRows(copy), CellRows(source));
    }
}

TEST_F(TheCopysFindingsTest, ACopyOfACopyGetsATokenOfItsOwnAndKeepsSayingThemWhenTheFirstIsDropped) {
    struct Case {
        const char* name;
        std::function<int(const std::string&, const std::string&)> copyOf;
    } cases[] = {
        {"both made in other processes", CopiedByAnotherProcess},
        // (the second copied as it is: the first is a copy this process made, unchanged since)
        {"both made in this process",
         [](const std::string& from, const std::string& to) {
             return ZPD_CopyDocumentForOpening(from.c_str(), to.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string again = dir.file("again.qvdb");
        fs::remove(copy);
        fs::remove(again);
        ASSERT_EQ(c.copyOf(source, copy), ZPD_COPY_OK);
        ASSERT_EQ(c.copyOf(copy, again), ZPD_COPY_OK);
        const std::string first = RawDb(copy).one("SELECT name FROM FileCheckFindings WHERE finding = 'token'");
        const std::string second = RawDb(again).one("SELECT name FROM FileCheckFindings WHERE finding = 'token'");
        ASSERT_EQ(first.size(), 32u);
        ASSERT_EQ(second.size(), 32u);
        EXPECT_NE(first, second);
        fs::remove(registry + "/" + first);
        EXPECT_EQ(FindingsSaidByAnotherProcess(again), "64|trigger t1");
    }
}

TEST_F(TheCopysFindingsTest, MadeForAnotherUserAreNotSaidToThisOne) {
    if (!pelorin_test::RunsAsRoot()) GTEST_SKIP() << "another user's copy can be made only as root";
    const std::string theirs = dir.file("theirs"), theirState = dir.file("their state");
    fs::create_directory(theirs);
    fs::create_directory(theirState);
    chmod(dir.path().c_str(), 0755);
    chmod(theirState.c_str(), 0700);
    pelorin_test::GiveToUnprivilegedUser(theirs);
    pelorin_test::GiveToUnprivilegedUser(theirState);
    chmod(source.c_str(), 0644);
    const std::string theirCopy = theirs + "/copy.qvdb";
    {
        const EnvSetting theirStateFolder("XDG_STATE_HOME", theirState.c_str());
        pelorin_test::RunAsUnprivilegedUser(
            [&] { ASSERT_EQ(ZPD_CopyDocumentForOpening(source.c_str(), theirCopy.c_str()), ZPD_COPY_OK); });
    }
    // Their copy holds what their check found, under a token of theirs ...
    const std::vector<std::string> stored = StoredRows(theirCopy);
    ASSERT_TRUE(std::find(stored.begin(), stored.end(), "leftOut|trigger|t1|0") != stored.end());
    ASSERT_EQ(fs::directory_iterator(theirState + "/pelorin/findings") != fs::directory_iterator(), true);
    // ... which this user's library does not believe.
    EXPECT_EQ(FindingsSaidByAnotherProcess(theirCopy), "64|" + std::string(kTableLeftOut));
    EXPECT_EQ(Registered().size(), 1u);  // (the token of the copy that open made in their copy's place)
}

TEST_F(TheCopysFindingsTest, TheRegistryKeepsItsNewestTokensAndDropsTheOldest) {
    fs::create_directories(registry);
    chmod((state + "/pelorin").c_str(), 0700);
    chmod(registry.c_str(), 0700);
    // Full: the oldest registered first, each for the rows of one digest.
    const std::string digest(64, 'd');
    auto tokenNumbered = [](size_t i) {
        char name[33];
        std::snprintf(name, sizeof name, "%032zx", i);
        return std::string(name);
    };
    for (size_t i = 0; i < kestrum_opening::kMostRegisteredTokens; ++i) {
        const std::string entry = registry + "/" + tokenNumbered(i);
        std::ofstream(entry) << digest;
        const struct timespec times[2] = {{1000000 + time_t(i), 0}, {1000000 + time_t(i), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, entry.c_str(), times, 0), 0);
    }
    const std::string issued = kestrum_opening::NewFindingsToken();
    ASSERT_EQ(issued.size(), 32u);
    kestrum_opening::RegisterFindingsToken(issued, digest);
    EXPECT_EQ(Registered().size(), kestrum_opening::kTokensKeptOnDropping);
    EXPECT_TRUE(fs::exists(registry + "/" + issued));
    // The newest kept, the oldest dropped: a copy of a dropped token no longer says its findings.
    const size_t dropped = kestrum_opening::kMostRegisteredTokens + 1 - kestrum_opening::kTokensKeptOnDropping;
    EXPECT_FALSE(kestrum_opening::IsRegisteredFindingsToken(tokenNumbered(0), digest));
    EXPECT_FALSE(kestrum_opening::IsRegisteredFindingsToken(tokenNumbered(dropped - 1), digest));
    EXPECT_TRUE(kestrum_opening::IsRegisteredFindingsToken(tokenNumbered(dropped), digest));
    EXPECT_TRUE(kestrum_opening::IsRegisteredFindingsToken(tokenNumbered(kestrum_opening::kMostRegisteredTokens - 1), digest));
    // Below the bound, nothing is dropped.
    kestrum_opening::RegisterFindingsToken(kestrum_opening::NewFindingsToken(), digest);
    EXPECT_EQ(Registered().size(), kestrum_opening::kTokensKeptOnDropping + 1);
    EXPECT_TRUE(kestrum_opening::IsRegisteredFindingsToken(tokenNumbered(dropped), digest));
}

TEST_F(TheCopysFindingsTest, MoreFindingsThanAreEverReadAreStoredAsFarAsTheyAreReadAndBelieved) {
    kestrum_opening::CheckFindings many;
    for (int i = 0; i < 3000; ++i) many.leftOut.push_back({"trigger", "t" + std::to_string(i)});
    RawDb raw(source);
    ASSERT_TRUE(raw.exec("DROP TRIGGER t1"));
    ASSERT_EQ(kestrum_opening::StoreFindings(raw.get(), many), SQLITE_OK);
    // Believed: its own table, not a foreign one, and what it holds is said (as far as it goes).
    EXPECT_EQ(kestrum_opening::ForeignFindingsTable(raw.get()), "");
    kestrum_opening::CheckFindings read;
    kestrum_opening::ReadStoredFindings(raw.get(), read);
    ASSERT_FALSE(read.leftOut.empty());
    EXPECT_EQ(read.leftOut.front().name, "t0");
    EXPECT_LT(read.leftOut.size(), many.leftOut.size());
}
