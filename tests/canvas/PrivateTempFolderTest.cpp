// The private temporary folder (KSPrivateTempDirectory): this user's alone whichever way it is
// made, the same folder at every call, and a folder that is not fit for it refused with one line
// a run saying why, the user's caches folder taking its place. The refusals are checked as an
// ordinary user, for whom a folder of another user is one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "EnvSetting.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "kestrum/kestrum.h"

namespace fs = std::filesystem;

// Runs the same checks with a runtime folder only its owner can enter (0700) and with one others
// may enter (0755). The first must hold the result, the second must be passed over for a folder
// outside it, and either way the result is a real directory of mode 0700 owned by the caller.
TEST(PrivateTempDirectory, IsThisUsersAloneWhicheverWayItIsMade) {
    pelorin_test::TempDir runtime;
    pelorin_test::TempDir tmp;
    pelorin_test::EnvSetting tmpdir("TMPDIR", tmp.path().c_str());
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // A copy, since the pointer from getenv may no longer hold the old text once setenv has run;
    // from here on the pointer only tells whether the variable was set at all.
    const std::string keep = saved ? saved : "";
    struct {
        mode_t mode;
        bool inRuntime;
    } cases[] = {{0700, true}, {0755, false}};
    for (const auto& c : cases) {
        chmod(runtime.path().c_str(), c.mode);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        char dst[512];
        ASSERT_EQ(KSPrivateTempDirectory(dst, sizeof dst), 0);
        struct stat st;
        // lstat does not follow links, so a link to a directory would fail the S_ISDIR check
        // below.
        ASSERT_EQ(lstat(dst, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
        // rfind from position 0 can match only at the start, which makes this a prefix test;
        // comparing it with inRuntime checks both the use and the passing over.
        EXPECT_EQ(std::string(dst).rfind(runtime.path().string(), 0) == 0, c.inRuntime) << dst;
        if (!c.inRuntime) fs::remove(dst);
        // Four bytes hold three characters and the terminator, too few for any path in these
        // folders: the call must fail rather than hand back a cut path.
        char tiny[4];
        EXPECT_EQ(KSPrivateTempDirectory(tiny, sizeof tiny), -1);
    }
    chmod(runtime.path().c_str(), 0700);
    // A variable that was unset is unset again, not left as an empty string.
    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateTempDirectory, WithoutARuntimeFolderIsOneFolderOfTheUsersForEveryCall) {
    pelorin_test::TempDir tmp;
    pelorin_test::EnvSetting tmpdir("TMPDIR", tmp.path().c_str());
    pelorin_test::EnvSetting runtime("XDG_RUNTIME_DIR", nullptr);
    char first[512];
    char second[512];
    ASSERT_EQ(KSPrivateTempDirectory(first, sizeof first), 0);
    ASSERT_EQ(KSPrivateTempDirectory(second, sizeof second), 0);
    EXPECT_STREQ(first, second);
    // The name carries the user id: for user 1000 it is pelorin-1000 directly under TMPDIR.
    EXPECT_EQ(std::string(first), (tmp.path() / ("pelorin-" + std::to_string(getuid()))).string());
    // what one run leaves there the next finds
    std::ofstream(std::string(first) + "/copy.png") << "png";
    // The folder now exists and is not empty; the call must accept it as it is and leave its
    // contents alone.
    ASSERT_EQ(KSPrivateTempDirectory(second, sizeof second), 0);
    EXPECT_TRUE(fs::exists(std::string(second) + "/copy.png"));
}

namespace {

struct UnfitFolder {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // makes the folder's name unfit (the test runs as root where it can, the folder is then
    // asked for as an ordinary user); false when this process cannot
    std::function<bool(const fs::path& folder, const fs::path& elsewhere)> make;
    // The reason that ends the refusal line, compared word for word up to the newline.
    std::string says;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const UnfitFolder& f, std::ostream* os) { *os << f.name; }

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" is in
// "aaaa" twice. The part must not be empty, or the search would never move on.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

class PrivateTempDirectoryUnfit : public ::testing::TestWithParam<UnfitFolder> {};

// Puts an unfit folder at the very name the ordinary user would be given, then asks three times as
// that user: the refusal must be said once, and each call must still succeed with the folder under
// XDG_CACHE_HOME.
TEST_P(PrivateTempDirectoryUnfit, IsRefusedWithOneLineARunSayingWhyAndTheUsersCachesFolderTakesIt) {
    pelorin_test::TempDir tmp;
    pelorin_test::EnvSetting tmpdir("TMPDIR", tmp.path().c_str());
    pelorin_test::EnvSetting runtime("XDG_RUNTIME_DIR", nullptr);
    pelorin_test::EnvSetting cache("XDG_CACHE_HOME", (tmp.path() / "cache").c_str());
    pelorin_test::GiveToUnprivilegedUser(tmp.path());
    // Built from the id of the user who will ask, not of the one running the test, or the unfit
    // folder would not be in the way.
    const fs::path folder = tmp.path() / ("pelorin-" + std::to_string(pelorin_test::UnprivilegedUser()));
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The link's target is itself a fit folder, private and the user's own, so that being a link
    // is the only ground for refusal.
    chmod(elsewhere.c_str(), 0700);
    pelorin_test::GiveToUnprivilegedUser(elsewhere);
    if (!GetParam().make(folder, elsewhere)) {
        GTEST_SKIP() << "giving a folder to another user needs root, which this test is not";
    }
    pelorin_test::RunAsUnprivilegedUser([&] {
        // asked for at every replay, brush preview and copy: said once
        ::testing::internal::CaptureStderr();
        char dst[512];
        for (int call = 0; call < 3; ++call) ASSERT_EQ(KSPrivateTempDirectory(dst, sizeof dst), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Exactly one match fails both silence and repetition, while other text on stderr does no
        // harm.
        EXPECT_EQ(Occurrences(said, folder.string() +
                                        " is not used as the private temporary folder: " + GetParam().says + "\n"),
                  1u)
            << said;
        EXPECT_EQ(std::string(dst), (tmp.path() / "cache" / "pelorin-temporary").string());
        struct stat st;
        ASSERT_EQ(lstat(dst, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, pelorin_test::UnprivilegedUser());
    });
}

// Each case breaks one condition and keeps the others, so that the reason given can only be the
// expected one.
INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateTempDirectoryUnfit,
    ::testing::Values(UnfitFolder{"ALinkToAPrivateFolder",
                                  [](const fs::path& f, const fs::path& e) {
                                      fs::create_directory_symlink(e, f);
                                      return true;
                                  },
                                  "it is a link"},
                      UnfitFolder{"OpenToOthers",
                                  [](const fs::path& f, const fs::path&) {
                                      fs::create_directory(f);
                                      pelorin_test::GiveToUnprivilegedUser(f);
                                      // Set explicitly because the mode a new directory gets
                                      // depends on the umask.
                                      return chmod(f.c_str(), 0755) == 0;
                                  },
                                  "others may enter it"},
                      UnfitFolder{"OfAnotherUser",
                                  [](const fs::path& f, const fs::path&) {
                                      fs::create_directory(f);
                                      // Private to its owner, which leaves the owner as the only
                                      // thing wrong.
                                      chmod(f.c_str(), 0700);
                                      // Without root the chown is not tried and false makes the
                                      // test skip; a group of -1 leaves the group unchanged.
                                      return pelorin_test::RunsAsRoot() &&
                                             chown(f.c_str(), pelorin_test::kAnotherUser, static_cast<gid_t>(-1)) == 0;
                                  },
                                  "it belongs to user " + std::to_string(pelorin_test::kAnotherUser)}),
    [](const ::testing::TestParamInfo<UnfitFolder>& info) { return std::string(info.param.name); });
