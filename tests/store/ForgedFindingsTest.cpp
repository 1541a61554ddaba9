// What the check found is said only where it is proved: stored by this library for this user, in a
// working copy, under the user's key. A drawing handed over carrying a table of findings in the
// store's shape, with each kind of claim a check stores (the file damaged, rows lost, a table lost,
// a journal not played, objects left out, the file kept aside, a private copy, a proof of its own),
// or the library's own table, proved under this user's key, whose rows were changed and added to
// (as whoever may write a file that carries it can): through the open in place and the copy export,
// of a sound file and of a damaged one, the drawing says what the check finds in it and no more,
// and the table is no reason to copy it (a sound one opens in place) nor said as anything. The
// findings the library stored itself are said by opens in other processes while the user's key
// stays in the user's private state, and not once it is gone or replaced (then nothing fails, and
// nothing is mended again); the key is made once, whole, by whichever process comes first, and is
// the user's alone; without a state folder, the findings are proved in the process that stored
// them; a copy made for another user says nothing it holds to this one.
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
#include "kestrum/opening/FindingsKey.h"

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
    {"AProofOfItsOwn",
     {"proof||0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef|0", "fileDamaged|||1"},
     nullptr},
    {"AProofThatIsAPath", {"proof||../../../../../../../../etc/passwd|0", "rowsLost|||7"}, nullptr},
};

// Whose proof the claim is made under.
enum class Token {
    None,  // none, or one of the claim's own (as its rows say)
    // A real one, of this user's key: the library's own table of findings stored in the drawing, its
    // one finding after the proof changed into the claim's first row and the rest added after it,
    // as whoever may write a file that carries that table can.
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
    // (this test's key is one of its own)
    TempDir dir;
    const std::string state = dir.file("state");
    const EnvSetting stateFolder{"XDG_STATE_HOME", state.c_str()};
};

}  // namespace

TEST_P(ForgedFindingsTest, NothingTheDrawingClaimsIsSaidNorIsItCopiedForIt) {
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
    EXPECT_EQ(o.damage, truly.damage) << o.said;
    EXPECT_EQ(o.findings.fileDamaged, truly.findings.fileDamaged);
    EXPECT_EQ(o.findings.rowsLost, truly.findings.rowsLost);
    EXPECT_EQ(o.findings.stretchesLost, truly.findings.stretchesLost);
    EXPECT_EQ(o.findings.schemaEntriesLost, truly.findings.schemaEntriesLost);
    EXPECT_EQ(o.findings.tablesLost, truly.findings.tablesLost);
    EXPECT_EQ(o.findings.journalsUnplayed, truly.findings.journalsUnplayed);
    EXPECT_EQ(o.findings.privateCopy.empty(), truly.findings.privateCopy.empty());
    EXPECT_EQ(LeftOut(o.findings), LeftOut(truly.findings)) << o.said;
    // Mended in place only where the drawing without the table is (a damaged one): the table is
    // no reason to copy a drawing.
    EXPECT_EQ(o.findings.keptAside.empty(), truly.findings.keptAside.empty()) << o.findings.keptAside;
    EXPECT_TRUE(o.findings.keptAside.empty() || o.findings.keptAside == forged + ".damaged") << o.findings.keptAside;
    EXPECT_EQ(fs::exists(forged + ".damaged"), fs::exists(plain + ".damaged"));

    EXPECT_EQ(o.said.find(kTableLeftOut), std::string::npos) << o.said;
    if (claim.words != nullptr) {
        EXPECT_EQ(o.said.find(claim.words), std::string::npos) << o.said;
    }
    EXPECT_EQ(o.said.find("not played"), std::string::npos) << o.said;
    // A copy opened holds none of the claimed rows (but those its own check stores), and a later
    // open in another process says what this one said.
    if (o.file != forged) {
        const std::vector<std::string> stored = StoredRows(o.file), storedTruly = StoredRows(truly.file);
        for (const std::string& row : claim.rows) {
            const bool claimed = std::find(stored.begin(), stored.end(), row) != stored.end();
            EXPECT_EQ(claimed, std::find(storedTruly.begin(), storedTruly.end(), row) != storedTruly.end()) << row;
        }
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
                                    (std::get<3>(info.param) == Token::Real ? "_UnderARealProof" : "");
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

    TempDir dir;
    const std::string source = dir.file("drawing.qvdb"), copy = dir.file("copy.qvdb");
    const std::string state = dir.file("state"), keys = state + "/pelorin/keys", key = keys + "/findings";
    const EnvSetting stateFolder{"XDG_STATE_HOME", state.c_str()};
};

// What an open in another process says of a copy whose findings are proved, and of one whose
// findings are not (nothing: it is no damaged drawing).
const char kSaidProved[] = "64|trigger t1";
const char kSaidUnproved[] = "0|";

}  // namespace

TEST_F(TheCopysFindingsTest, AreSaidInEveryOtherProcessWhileTheKeyIsKeptThenNotAndNothingIsMendedAgain) {
    struct Case {
        const char* name;
        std::function<void()> drop;
    } cases[] = {
        {"the key removed", [&] { fs::remove(key); }},
        {"the key replaced by another", [&] { std::ofstream(key, std::ios::trunc) << std::string(32, 'k'); }},
        {"the key a link to a file that holds it",
         [&] {
             const std::string elsewhere = dir.file("elsewhere");
             fs::copy_file(key, elsewhere);
             fs::remove(key);
             fs::create_symlink(elsewhere, key);
         }},
        {"the key longer than a key", [&] { std::ofstream(key, std::ios::app) << "k"; }},
        {"the key readable by others", [&] { chmod(key.c_str(), 0644); }},
        {"the keys' folder open to others", [&] { chmod(keys.c_str(), 0755); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(state + "/pelorin");
        fs::remove(copy);
        // Made in one process, opened in others: said by each.
        ASSERT_EQ(CopiedByAnotherProcess(source, copy), ZPD_COPY_OK);
        ASSERT_TRUE(fs::is_regular_file(key));
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidProved);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidProved);
        // The key gone: nothing the table holds is said, and the copy opens in place as it is.
        c.drop();
        const std::string bytes = FileBytes(copy);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidUnproved);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidUnproved);
        EXPECT_FALSE(fs::exists(copy + ".damaged"));
        EXPECT_TRUE(FileBytes(copy) == bytes);
        EXPECT_EQ(CellRows(copy), CellRows(source));
    }
}

TEST_F(TheCopysFindingsTest, TheKeyIsMadeOnceWholeAndPrivateByWhicheverProcessComesFirst) {
    // Four processes store findings at once, into a state folder with no key yet.
    std::vector<std::unique_ptr<pelorin_test::RunningChildJob>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(std::make_unique<pelorin_test::RunningChildJob>(
            kCopyVariable, source + "\n" + dir.file("copy" + std::to_string(i) + ".qvdb")));
    for (auto& job : jobs) EXPECT_EQ(job->ReadAll(), std::to_string(ZPD_COPY_OK) + "\n");
    jobs.clear();
    // One key, the user's alone, and each copy proved under it in yet another process.
    struct stat st {};
    ASSERT_EQ(lstat(key.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, off_t(kestrum_opening::kFindingsKeyBytes));
    ASSERT_EQ(stat(keys.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(keys), fs::directory_iterator()),
              std::vector<fs::path>{fs::path(key)});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FindingsSaidByAnotherProcess(dir.file("copy" + std::to_string(i) + ".qvdb")), kSaidProved) << i;
    // What holds no key at its name is replaced by one when findings are next stored.
    const std::string kept = FileBytes(key);
    std::ofstream(key, std::ios::trunc) << "short";
    ASSERT_EQ(CopiedByAnotherProcess(source, copy), ZPD_COPY_OK);
    EXPECT_EQ(fs::file_size(key), kestrum_opening::kFindingsKeyBytes);
    EXPECT_FALSE(FileBytes(key) == kept);
    EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidProved);
}

TEST_F(TheCopysFindingsTest, WithoutAStateFolderAreProvedInTheProcessThatStoredThemAlone) {
    const EnvSetting noState("XDG_STATE_HOME", nullptr), noHome("HOME", nullptr);
    ASSERT_EQ(ZPD_CopyDocumentForOpening(source.c_str(), copy.c_str()), ZPD_COPY_OK);
    {
        testing::internal::CaptureStderr();
        CDatabase db(copy.c_str(), 8000);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetOpeningDamage(), ZPD_DAMAGE_FOREIGN_OBJECTS);
        EXPECT_EQ(LeftOut(db.GetCheckFindings()), std::vector<std::string>{"trigger t1"});
    }
    EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidUnproved);
    EXPECT_FALSE(fs::exists(state + "/pelorin/keys"));
}

TEST_F(TheCopysFindingsTest, ACopyOfACopyIsProvedAnewAndSaysThemInEveryProcess) {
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
        EXPECT_EQ(FindingsSaidByAnotherProcess(again), kSaidProved);
        EXPECT_EQ(FindingsSaidByAnotherProcess(copy), kSaidProved);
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
    // Their copy holds what their check found, proved under a key of theirs ...
    const std::vector<std::string> stored = StoredRows(theirCopy);
    ASSERT_TRUE(std::find(stored.begin(), stored.end(), "leftOut|trigger|t1|0") != stored.end());
    ASSERT_TRUE(fs::is_regular_file(theirState + "/pelorin/keys/findings"));
    // ... which this user's library does not prove, nor copy their drawing for.
    EXPECT_EQ(FindingsSaidByAnotherProcess(theirCopy), kSaidUnproved);
    EXPECT_FALSE(fs::exists(theirCopy + ".damaged"));
}

TEST_F(TheCopysFindingsTest, MoreFindingsThanAreEverReadAreStoredAsFarAsTheyAreReadAndProved) {
    kestrum_opening::CheckFindings many;
    for (int i = 0; i < 3000; ++i) many.leftOut.push_back({"trigger", "t" + std::to_string(i)});
    RawDb raw(source);
    ASSERT_TRUE(raw.exec("DROP TRIGGER t1"));
    ASSERT_EQ(kestrum_opening::StoreFindings(raw.get(), many), SQLITE_OK);
    // Proved, and what it holds is said (as far as it goes).
    kestrum_opening::CheckFindings read;
    EXPECT_TRUE(kestrum_opening::ReadStoredFindings(raw.get(), read));
    ASSERT_FALSE(read.leftOut.empty());
    EXPECT_EQ(read.leftOut.front().name, "t0");
    EXPECT_LT(read.leftOut.size(), many.leftOut.size());
}
