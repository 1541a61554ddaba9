// A journal beside a drawing that the rule would play (the owner's own, in the owner's folder) whose
// numbers claim more than the drawing and the journal hold: a rollback journal claiming the file
// held millions of pages, a log whose frames name a page or a size far beyond, a page size not the
// file's, a header cut short, a record count or sector size that does not fit. Through the open in
// place and the copy export alike, such a journal is left unplayed and said, the drawing read as it
// stands, and the open ends at once with nothing grown; a journal within the bound, a crash's own
// included, is played.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "EnvSetting.h"
#include "OpeningRoutes.h"
#include "TempDir.h"
#include "kestrum/opening/Examination.h"

using namespace opening_test;
using pelorin_test::TempDir;
namespace fs = std::filesystem;

namespace {

// A page count no drawing of these tests comes near: 80 GB of 4 KB pages.
const uint32_t kFarBeyond = 20000000;

uint32_t Big32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}
void PutBig32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The log's checksums (the words read big-endian when the magic's low bit says so, else
// little-endian), as SQLite computes them over the header and, in a chain, over every frame.
void Checksum(const std::string& b, size_t at, size_t n, bool bigEndian, uint32_t& s0, uint32_t& s1) {
    for (size_t i = at; i < at + n; i += 8) {
        uint32_t x0 = 0, x1 = 0;
        for (int k = 0; k < 4; ++k) {
            const int shift = bigEndian ? 24 - 8 * k : 8 * k;
            x0 |= uint32_t(uint8_t(b[i + k])) << shift;
            x1 |= uint32_t(uint8_t(b[i + 4 + k])) << shift;
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}
// Writes every checksum of the log again, after an edit, so that SQLite takes every frame.
void ChecksumAgain(std::string& log) {
    const bool bigEndian = (Big32(log, 0) & 1) != 0;
    const uint32_t page = Big32(log, 8);
    uint32_t s0 = 0, s1 = 0;
    Checksum(log, 0, 24, bigEndian, s0, s1);
    PutBig32(log, 24, s0);
    PutBig32(log, 28, s1);
    for (size_t at = 32; at + 24 + page <= log.size(); at += 24 + page) {
        Checksum(log, at, 8, bigEndian, s0, s1);
        Checksum(log, at + 24, page, bigEndian, s0, s1);
        PutBig32(log, at + 16, s0);
        PutBig32(log, at + 20, s1);
    }
}

// What is put beside the drawing: a crash's own rollback journal or log, then changed so.
enum class Edit {
    None,
    ClaimPages,           // the rollback journal's original size: `pages` (0: just within the bound, -1 beyond)
    PageSizeDoubled,      // the rollback journal's or the log's page size: twice the file's
    HeaderCut,            // the journal cut to 20 bytes
    RecordCountBeyond,    // the rollback journal's first record count: one more than it can hold
    SectorBeyond,         // the rollback journal's sector size: 64 KiB, more than it holds
    LogFrameNumbersPage,  // the log's first frame names page `pages`
    LogCommitClaims,      // the log's last commit says the database has `pages` pages
};

struct Case {
    const char* name;
    bool log;  // a log (NAME-wal), else a rollback journal (NAME-journal)
    Edit edit;
    long long pages;
    bool played;
};

const Case kCases[] = {
    {"CrashsOwnJournal", false, Edit::None, 0, true},
    {"JournalClaimingPagesFarBeyond", false, Edit::ClaimPages, kFarBeyond, false},
    {"JournalClaimingOnePageBeyondTheFileAndJournal", false, Edit::ClaimPages, -1, false},
    {"JournalClaimingAsManyPagesAsTheFileAndJournalHold", false, Edit::ClaimPages, 0, true},
    {"JournalOfAnotherPageSize", false, Edit::PageSizeDoubled, 0, false},
    {"JournalWithItsHeaderCut", false, Edit::HeaderCut, 0, false},
    {"JournalCountingMoreRecordsThanItHolds", false, Edit::RecordCountBeyond, 0, false},
    {"JournalWithASectorLargerThanItself", false, Edit::SectorBeyond, 0, false},
    {"CrashsOwnLog", true, Edit::None, 0, true},
    {"LogWithAFrameNamingAPageFarBeyond", true, Edit::LogFrameNumbersPage, kFarBeyond, false},
    {"LogCommittingASizeFarBeyond", true, Edit::LogCommitClaims, kFarBeyond, false},
    {"LogOfAnotherPageSize", true, Edit::PageSizeDoubled, 0, false},
    {"LogWithItsHeaderCut", true, Edit::HeaderCut, 0, false},
};

// Changes the journal's bytes as the case says, for a drawing of fileBytes bytes of pages of
// pageSize.
void ApplyEdit(const Case& c, std::string& j, uint64_t fileBytes, uint32_t pageSize) {
    // The most pages playing it may make: what the file and the journal hold.
    const uint64_t bound = (fileBytes + j.size()) / pageSize;
    switch (c.edit) {
    case Edit::None:
        return;
    case Edit::ClaimPages:
        PutBig32(j, 16, uint32_t(c.pages > 0 ? uint64_t(c.pages) : c.pages == 0 ? bound : bound + 1));
        return;
    case Edit::PageSizeDoubled:
        PutBig32(j, c.log ? 8 : 24, pageSize * 2);
        if (c.log) ChecksumAgain(j);
        return;
    case Edit::HeaderCut:
        j.resize(20);
        return;
    case Edit::RecordCountBeyond:
        PutBig32(j, 8, uint32_t(j.size() / (pageSize + 8) + 1));
        return;
    case Edit::SectorBeyond:
        ASSERT_LT(j.size(), 65536u);
        PutBig32(j, 20, 65536);
        return;
    case Edit::LogFrameNumbersPage:
        PutBig32(j, 32, uint32_t(c.pages));
        ChecksumAgain(j);
        return;
    case Edit::LogCommitClaims: {
        size_t last = 0;
        for (size_t at = 32; at + 24 + pageSize <= j.size(); at += 24 + pageSize)
            if (Big32(j, at + 4) != 0) last = at;
        ASSERT_NE(last, 0u) << "no commit in the log";
        PutBig32(j, last + 4, uint32_t(c.pages));
        ChecksumAgain(j);
        return;
    }
    }
}

class JournalBeyondTheFile : public ::testing::TestWithParam<std::tuple<Case, Route>> {};

TEST_P(JournalBeyondTheFile, IsLeftUnplayedAndSaidWhereItClaimsMoreThanFileAndJournalHoldAndPlayedWithin) {
    const Case& c = std::get<0>(GetParam());
    const Route route = std::get<1>(GetParam());
    TempDir dir;
    const std::string temporary = dir.file("tmp"), state = dir.file("state");
    fs::create_directory(temporary);
    fs::create_directory(state);
    const pelorin_test::EnvSetting stateHome("XDG_STATE_HOME", state.c_str()), runtime("XDG_RUNTIME_DIR", nullptr),
        tmp("TMPDIR", temporary.c_str());
    const std::string path = dir.file("drawing.qvdb");
    MakeDrawing(path);
    const std::vector<std::string> rows = CellRows(path);
    const uint32_t pageSize = uint32_t(std::stoul(RawDb(path).one("PRAGMA page_size")));
    if (c.log) {
        ASSERT_TRUE(RawDb(path).exec("PRAGMA journal_mode = WAL"));
        LeaveLog(path);  // every cell deleted, in the log
    } else {
        LeaveHotJournal(path);  // every cell deleted in part, the pages as they were in the journal
    }
    const std::string journalName = std::string("drawing.qvdb") + (c.log ? "-wal" : "-journal");
    const std::string journal = dir.file(journalName);
    std::string bytes = FileBytes(journal);
    ASSERT_GT(bytes.size(), 32u);
    const std::string before = FileBytes(path);
    ApplyEdit(c, bytes, before.size(), pageSize);
    WriteFile(journal, bytes);

    const RouteRun run = OpenByRoute(route, path);
    ASSERT_TRUE(run.ended) << RouteName(route) << " did not end";
    EXPECT_TRUE(run.opened) << run.said;
    // Nothing grew past what the file holds: the working copy is held to its bound, and the file as
    // it was (the drawing's own, or kept aside in place) is as it was.
    ASSERT_TRUE(fs::exists(run.file));
    EXPECT_LE(fs::file_size(run.file), uint64_t(kestrum_opening::WorkingCopyBound(before.size() + bytes.size())));
    if (c.played) {
        if (route == Route::InPlace) {
            EXPECT_FALSE(fs::exists(journal));
        }
        EXPECT_EQ(CellRows(run.file).size(), c.log ? 0u : rows.size());
        EXPECT_EQ(run.said.find(journalName), std::string::npos) << run.said;
        return;
    }
    EXPECT_TRUE(FileBytes(journal) == bytes) << "the journal was written or removed";
    EXPECT_NE(run.said.find(journalName), std::string::npos) << run.said;
    // (in place, a drawing read as it stands that must be mended is kept aside as it was)
    const std::string kept = fs::exists(path + ".damaged") ? path + ".damaged" : path;
    ASSERT_EQ(fs::file_size(kept), before.size());
    EXPECT_TRUE(FileBytes(kept) == before);
    // Read as it stands: what the log deletes is still in the copy opened.
    if (c.log && route == Route::CopyExport) {
        EXPECT_EQ(CellRows(run.file).size(), rows.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalBeyondTheFile,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(Routes())),
                         [](const ::testing::TestParamInfo<JournalBeyondTheFile::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Route::InPlace ? "_InPlace" : "_CopyExport");
                         });

}  // namespace
