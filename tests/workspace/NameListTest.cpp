// Name list files: reading words, refusing entries that would overflow a buffer or name nothing,
// and writing through a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GuardedFifo.h"
#include "NameList.h"
#include "WorkspaceTestSupport.h"

using workspace_test::WorkspaceTest;

namespace {

class NameListTest : public WorkspaceTest {};

// Blank lines, tabs, carriage returns and a last word without a line break all count as plain
// separation. With a null check every word is taken.
TEST_F(NameListTest, ReadsWhiteSpaceSeparatedWordsAndAMissingFileAsEmpty) {
    const std::string path = files.file("list.txt");
    writeText(path, "\n  alpha\tbeta\r\n\n   gamma  ");
    EXPECT_EQ(NameList::read(path, nullptr), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_TRUE(NameList::read(files.file("missing.txt"), nullptr).empty());
}

// One entry to be checked, and whether the list should keep it.
struct RefusedEntry {
    const char* name;
    std::string entry;
    bool brush;     // checked as a brush name, else as a background name
    bool hasImage;  // its preview or background image is among the resources
    bool taken;
};

class NameListCheckTest : public NameListTest, public ::testing::WithParamInterface<RefusedEntry> {};

// The entry stands between two good names, so a refusal must drop that entry alone and go on
// reading. The neighbours get both kinds of picture and pass the brush check as well as the
// background check.
TEST_P(NameListCheckTest, TakesOnlyNamesThatFitAndExist) {
    const RefusedEntry& c = GetParam();
    // The 60 byte brush name has its preview too, so only its length can be the reason it is
    // refused, while 59 bytes are still taken.
    if (c.hasImage) {
        image(c.entry + (c.brush ? "_prev.png" : ".png"), 4, 4);
    }
    const std::string path = files.file("list.txt");
    writeText(path, "first " + c.entry + " last\n");
    image("first_prev.png", 4, 4);
    image("last_prev.png", 4, 4);
    image("first.png", 4, 4);
    image("last.png", 4, 4);
    std::vector<std::string> refused;
    ::testing::internal::CaptureStderr();
    const auto names =
        NameList::read(path, c.brush ? NameList::checkBrushName : NameList::checkBackgroundName, &refused);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.taken) {
        EXPECT_EQ(names, (std::vector<std::string>{"first", c.entry, "last"}));
        EXPECT_TRUE(refused.empty());
    } else {
        EXPECT_EQ(names, (std::vector<std::string>{"first", "last"}));
        // A refused entry is handed back to the caller as well as named in the log.
        EXPECT_EQ(refused, std::vector<std::string>{c.entry});
        EXPECT_NE(log.find("is skipped"), std::string::npos) << log;
    }
}

// Names too long for a file name of their own are refused for their length before any image is
// looked for; the file system could not hold their images anyway.
INSTANTIATE_TEST_SUITE_P(
    Entries, NameListCheckTest,
    ::testing::Values(RefusedEntry{"BrushOf59Bytes", std::string(59, 'b'), true, true, true},
                      RefusedEntry{"BrushOf60Bytes", std::string(60, 'b'), true, true, false},
                      RefusedEntry{"BrushWithoutPreview", "nosuchbrush", true, false, false},
                      RefusedEntry{"BackgroundOf600Characters", std::string(600, 'p'), false, false, false},
                      RefusedEntry{"BackgroundOf508Bytes", std::string(508, 'p'), false, false, false},
                      RefusedEntry{"BackgroundWithoutImage", "nosuchpaper", false, false, false}),
    [](const ::testing::TestParamInfo<RefusedEntry>& info) { return info.param.name; });

// ---- files that would stall or swamp a start ----------------------------------------------------

namespace {

// The lines written to standard error.
int linesIn(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// Things that can stand at a list's path without being a file with an end: opening a FIFO for
// reading can block until somebody writes, /dev/zero never runs out, and a folder has no text.
enum class NoFile { Fifo, LinkToDevZero, Folder };

struct NoListFile {
    const char* name;
    NoFile kind;
    // The words expected after "it is" in the message.
    const char* says;
};

// Found by the test library when it prints a parameter, so that a failure shows the case's name
// and not the bytes of the struct.
void PrintTo(const NoListFile& f, std::ostream* os) { *os << f.name; }

class NameListNoFileTest : public NameListTest, public ::testing::WithParamInterface<NoListFile> {};

TEST_P(NameListNoFileTest, IsNotReadAndOneLineSaysWhy) {
    const std::string path = files.file("favouritebrushconfig.txt");
    // Stays null in the cases without a FIFO; the helper below is then given a null pointer.
    std::unique_ptr<pelorin_test::GuardedFifo> fifo;
    switch (GetParam().kind) {
    case NoFile::Fifo:
        fifo = std::make_unique<pelorin_test::GuardedFifo>(path);
        ASSERT_TRUE(fifo->made());
        break;
    case NoFile::LinkToDevZero:
        // The expected message calls this a device, so the kind must be judged by what the link
        // points to, not by the link itself.
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    case NoFile::Folder:
        std::filesystem::create_directory(path);
        break;
    }
    std::vector<std::string> names;
    ::testing::internal::CaptureStderr();
    // The return value tells whether the reader got stuck, so the names leave the lambda through
    // the captured reference.
    const bool waited = pelorin_test::ReaderWaitedOn(fifo.get(), [&] { names = NameList::read(path, nullptr); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(waited) << "the reader waited on the FIFO";
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(linesIn(log), 1) << log;
    EXPECT_NE(log.find(path + " is not read: it is " + GetParam().says), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Files, NameListNoFileTest,
                         ::testing::Values(NoListFile{"Fifo", NoFile::Fifo, "a FIFO"},
                                           NoListFile{"LinkToDevZero", NoFile::LinkToDevZero, "a device"},
                                           NoListFile{"Folder", NoFile::Folder, "a folder"}),
                         [](const ::testing::TestParamInfo<NoListFile>& info) { return info.param.name; });

// Both bounds, on entries and on bytes, are tested with a real check: "good" has a preview, the
// "bad" names have none.
TEST_F(NameListTest, AListIsReadOnlyUpToItsEntriesAndBytesWithOneLineForWhatIsLeft) {
    image("good_prev.png", 4, 4);
    struct Case {
        const char* name;
        std::string text;
        size_t names;
        const char* says;
    } cases[] = {
        // many good names: the first hundred
        {"ManyNames",
         [] {
             std::string t;
             for (int i = 0; i < 5000; ++i) t += "good\n";
             return t;
         }(),
         NameList::kMaxEntries, "only its first 100 entries are read"},
        // many bad names: a hundred looked at, all said in one line
        {"ManyBadNames",
         [] {
             std::string t;
             // The bound counts the entries looked at, not those taken: the hundred refused names
             // use it up, and the remaining 4900 are neither checked nor logged one by one.
             for (int i = 0; i < 5000; ++i) t += "bad" + std::to_string(i) + "\n";
             return t;
         }(),
         0, "100 entries are skipped (the first, \"bad0\": no such brush"},
        // a name past the bytes read is not read
        {"NameBeyondTheBytesRead", std::string(NameList::kMaxFileBytes - 7, ' ') + "good good\n", 1,
         "only its first 1048576 bytes are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.file("list.txt");
        writeText(path, c.text);
        ::testing::internal::CaptureStderr();
        // In the byte case the first "good" starts 7 bytes before the bound and is whole. After it
        // and a space only "go" of the second is left inside, and this cut word must be neither
        // taken nor reported as a bad name.
        const auto names = NameList::read(path, NameList::checkBrushName);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(names.size(), c.names);
        // One line even when names are refused and entries are left over as well. Only the start
        // of the log is shown, since a failure here could print thousands of lines.
        EXPECT_EQ(linesIn(log), 1) << log.substr(0, 500);
        EXPECT_NE(log.find(c.says), std::string::npos) << log.substr(0, 500);
    }
}

TEST_F(NameListTest, NameOfLongestBackgroundFitsTheBufferWithItsSuffix) {
    // Name, suffix and closing zero fill the buffer exactly. A larger name bound would overflow
    // it, a smaller one would refuse names that fit.
    EXPECT_EQ(NameList::kMaxBackgroundNameBytes + std::string(NameList::kImageSuffix).size() + 1,
              NameList::kBackgroundNameBufferSize);
}

TEST_F(NameListTest, WritingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const std::string path = files.file("favourites.txt");
    writeText(path, "old list\n");
    // The names are given unsorted, which shows that they are written in the order given, each
    // with its own line break.
    ASSERT_TRUE(NameList::write(path, {"b", "c", "a"}));
    EXPECT_EQ(readText(path), "b\nc\na\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files.path())) {
        // Counts whatever begins with the list's file name, so a temporary file named after the
        // list would raise the count to 2.
        entries += entry.path().filename().string().rfind("favourites.txt", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(NameListTest, AListWrittenBackKeepsWhatTheReadLeftUnreadByteForByte) {
    // The words n<from> to n<to - 1>, each followed by the separator: words(100, 150, "\n") gives
    // the 50 entries n100 to n149.
    const auto words = [](int from, int to, const char* separator) {
        std::string t;
        for (int i = from; i < to; ++i) t += "n" + std::to_string(i) + separator;
        return t;
    };
    // The text is the part the read gets through, unread is what must survive the write unchanged.
    // In the byte case "n0 " and the spaces end 3 bytes before the bound, so the read sees "n1x"
    // of "n1xyz". That piece must not become a name, and the file is written back as "n0", a line
    // break and "n1xyz n2".
    struct Case {
        const char* name;
        std::string text;
        std::string unread;  // what the write keeps after the names
    } cases[] = {
        // 150 entries: the 50 past the first hundred
        {"EntriesPastTheHundredth", words(0, 100, "\n"), words(100, 150, "\n")},
        // the rest as it stood, white space and all, from the first entry not read
        {"UnreadEntriesAsTheyStood", words(0, 100, " ") + "\n\t", "n100  n101\r\n\n n102\t"},
        // a word cut by the byte bound and all after it
        {"EntriesPastTheBytesRead", "n0 " + std::string(NameList::kMaxFileBytes - 6, ' '), "n1xyz n2\n"},
        // nothing left unread: trailing white space is no entry
        {"NothingUnread", words(0, 100, "\n") + "  \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.file("favourites.txt");
        writeText(path, c.text + c.unread);
        ::testing::internal::CaptureStderr();
        std::vector<std::string> names = NameList::read(path, nullptr);
        ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(names.empty());
        // Reversed, so that the names in the file must come from the argument, while what follows
        // them comes from the list as it was before.
        std::reverse(names.begin(), names.end());
        ASSERT_TRUE(NameList::write(path, names));
        std::string expected;
        for (const std::string& name : names) expected += name + "\n";
        const std::string written = readText(path);
        EXPECT_EQ(written.size(), expected.size() + c.unread.size());
        // Compared inside EXPECT_TRUE, so that a mismatch shows only the first 300 characters and
        // not both texts in full; the sizes above give the first hint.
        EXPECT_TRUE(written == expected + c.unread) << written.substr(0, 300);
    }
}

TEST_F(NameListTest, AWriteThatCannotReplaceTheFileFailsAndLeavesNothingBehind) {
    // a folder where the list should be: the rename over it fails
    const std::string path = files.file("favourites.txt");
    // The temporary file can still be made next to the folder, so the failure comes late and there
    // is something to clean up.
    std::filesystem::create_directories(path);
    ::testing::internal::CaptureStderr();
    const bool written = NameList::write(path, {"x"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("cannot be written"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files.path())) {
        entries += entry.path().filename().string().rfind("favourites.txt", 0) == 0 ? 1 : 0;
    }
    // The one entry counted is the folder itself, still in its place.
    EXPECT_EQ(entries, 1);
}

}  // namespace
