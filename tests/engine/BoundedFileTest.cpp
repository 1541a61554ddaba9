// The reader of files handed to the program: what it takes from a regular file (no more than the
// bound and the size it examined), what it refuses at once (a FIFO, a folder, a device, and a file
// asked for whole that is larger than the bound, unread), and a file that changes between its
// examination and the end of its reading (grows, shrinks, is written over in place, with its
// times set back too, is replaced or removed), which it refuses whichever way it changed, however
// soon after the file was made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "BytesRead.h"
#include "GuardedFifo.h"
#include "TempDir.h"
#include "TimesSetBack.h"
#include "media/BoundedFile.h"

namespace {

namespace fs = std::filesystem;
using media::BoundedFile;
using media::BoundedReader;
using pelorin_test::TempDir;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes one byte of the file over in place, past the first piece a reader takes.
void writeOver(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(50000);
    file << 'b';
}

TEST(BoundedFile, TakesARegularFileUpToTheBoundAndRefusesWhatIsNoneAtOnce) {
    TempDir dir;
    const std::string text = dir.file("list.txt");
    writeFile(text, "brush_1 brush_2\n");

    const BoundedFile whole = media::readBoundedFile(text, 100);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.bytes, "brush_1 brush_2\n");
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(whole.size, 16u);

    const BoundedFile first = media::readBoundedFile(text, 7);
    EXPECT_TRUE(first.ok());
    EXPECT_EQ(first.bytes, "brush_1");
    EXPECT_TRUE(first.truncated);
    EXPECT_NE(first.why.find("holds 16 bytes"), std::string::npos) << first.why;

    // Asked for whole, it is all or nothing.
    EXPECT_EQ(media::readWholeFile(text, 16).bytes, "brush_1 brush_2\n");
    const BoundedFile longer = media::readWholeFile(text, 15);
    EXPECT_EQ(longer.status, BoundedFile::Status::TooLarge);
    EXPECT_TRUE(longer.bytes.empty());
    EXPECT_EQ(longer.why, "it holds 16 bytes, more than the 15 taken in");

    const std::string empty = dir.file("empty.txt");
    writeFile(empty, "");
    EXPECT_TRUE(media::readBoundedFile(empty, 100).ok());
    EXPECT_TRUE(media::readBoundedFile(empty, 100).bytes.empty());

    EXPECT_EQ(media::readBoundedFile(dir.file("missing"), 100).status, BoundedFile::Status::Missing);
    EXPECT_EQ(media::readBoundedFile(dir.path().string(), 100).status, BoundedFile::Status::NotRegular);
    EXPECT_EQ(media::readBoundedFile("/dev/zero", 100).status, BoundedFile::Status::NotRegular);
    pelorin_test::GuardedFifo fifo(dir.file("fifo"));
    ASSERT_TRUE(fifo.made());
    BoundedFile pipe;
    const bool waited = fifo.readerWaited([&] { pipe = media::readBoundedFile(dir.file("fifo"), 100); });
    EXPECT_FALSE(waited) << "the reader waited on the FIFO";
    EXPECT_EQ(pipe.status, BoundedFile::Status::NotRegular);
    EXPECT_EQ(pipe.why, "it is a FIFO, not a regular file");
}

TEST(BoundedFile, AFileAskedForWholeIsRefusedByItsSizeBeforeAnythingIsRead) {
    TempDir dir;
    // 3 GiB that take no room on the disk: a reader that read up to its bound would read 1 GiB.
    const std::string huge = dir.file("huge.png");
    writeFile(huge, "");
    fs::resize_file(huge, std::uintmax_t(3) << 30);
    const unsigned long long before = pelorin_test::BytesReadByThisThread();
    ASSERT_GT(before, 0u) << "the kernel does not count what this thread reads";
    const BoundedFile refused = media::readWholeFile(huge, size_t(1) << 30);
    EXPECT_LT(pelorin_test::BytesReadByThisThread() - before, pelorin_test::kIncidentalReadBytes);
    EXPECT_EQ(refused.status, BoundedFile::Status::TooLarge);
    EXPECT_EQ(refused.size, std::uintmax_t(3) << 30);
}

// What happens to the file between its examination and the end of its reading, and what the
// refusal says.
struct Change {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> make;
    const char* said;
};

class AFileThatChangesWhileItIsRead : public ::testing::TestWithParam<Change> {};

// The file is read as soon as it is made, and changed after its first piece has been read: no
// time passes that would give a change another time than the file's making had.
TEST_P(AFileThatChangesWhileItIsRead, IsRefused) {
    TempDir dir;
    const std::string path = dir.file("image.png");
    const std::string other = dir.file("other.png");
    const std::string bytes(100000, 'a');
    writeFile(other, bytes);
    writeFile(path, bytes);

    BoundedFile result;
    const std::unique_ptr<BoundedReader> reader = BoundedReader::open(path, 1 << 20, &result);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->size(), bytes.size());

    constexpr size_t kPiece = 4096;
    std::string read(bytes.size() + 10, '\0');
    long long got = 0;
    for (long long n = 1; n > 0; got += n) {
        n = reader->readAt(static_cast<unsigned long long>(got), &read[static_cast<size_t>(got)], kPiece, &result);
        if (n < 0) break;
        if (got == 0) GetParam().make(path, other);
    }
    EXPECT_LE(got, static_cast<long long>(bytes.size())) << "read past the size examined";
    const bool refused = got < static_cast<long long>(bytes.size()) || !reader->unchanged(&result);
    EXPECT_TRUE(refused);
    EXPECT_EQ(result.status, BoundedFile::Status::Changed);
    EXPECT_NE(result.why.find(GetParam().said), std::string::npos) << result.why;
}

const Change kChanges[] = {
    {"Grows", [](const std::string& path, const std::string&) { std::ofstream(path, std::ios::app) << "more"; },
     "it grew past the 100000 bytes"},
    {"Shrinks", [](const std::string& path, const std::string&) { ASSERT_EQ(truncate(path.c_str(), 50000), 0); },
     "it ended after 50000 of the 100000 bytes"},
    {"IsWrittenOverInPlace", [](const std::string& path, const std::string&) { writeOver(path); }, "it was written to"},
    // What its owner may do to pass off another picture as the one examined: the same size, and
    // the times it had.
    {"IsWrittenOverInPlaceWithItsTimesSetBack",
     [](const std::string& path, const std::string&) {
         pelorin_test::ChangeWithTimesSetBack(path, [&path] { writeOver(path); });
     },
     "it was written to"},
    {"IsReplaced",
     [](const std::string& path, const std::string& other) { ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0); },
     "its name now names another file"},
    {"IsRemoved", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); },
     "its name now names another file, or none"},
};

INSTANTIATE_TEST_SUITE_P(Ways, AFileThatChangesWhileItIsRead, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(BoundedFile, AFileLeftAloneIsReadToTheSizeExaminedAndStillTheSame) {
    TempDir dir;
    const std::string path = dir.file("image.png");
    writeFile(path, std::string(70000, 'c'));
    BoundedFile result;
    const std::unique_ptr<BoundedReader> reader = BoundedReader::open(path, 1 << 20, &result);
    ASSERT_NE(reader, nullptr);
    std::string buffer(80000, '\0');
    EXPECT_EQ(reader->readAt(0, &buffer[0], buffer.size(), &result), 70000);
    EXPECT_EQ(reader->readAt(70000, &buffer[0], buffer.size(), &result), 0);
    EXPECT_EQ(reader->readAt(69990, &buffer[0], buffer.size(), &result), 10);
    EXPECT_TRUE(reader->unchanged(&result));
    EXPECT_TRUE(result.ok());
}

}  // namespace
