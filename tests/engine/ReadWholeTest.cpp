// The one read of a piece of a file (media/ReadWhole.h): read whole however few bytes each read
// gives and however often a signal interrupts one; a file that ends first said apart from a read
// that fails, with what was read before either.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "TempDir.h"
#include "media/ReadWhole.h"

namespace {

// The descriptor whose reads the test makes awkward, and how.
struct Awkward {
    int fd = -1;
    size_t piece = 0;           // at most this many bytes a read (0: as many as asked)
    bool interrupting = false;  // every other read interrupted before it reads anything
    long long failsFrom = -1;   // a read from this offset on fails (EIO)
    int reads = 0;              // the reads made of it
};
Awkward g_awkward;

}  // namespace

// The system's read, except on the awkward descriptor. (This program's own definition is the one
// its code calls; the system's is found after it.)
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "pread"));
    Awkward& a = g_awkward;
    if (a.fd < 0 || fd != a.fd) return real(fd, buffer, count, offset);
    if (++a.reads % 2 == 1 && a.interrupting) {
        errno = EINTR;
        return -1;
    }
    if (a.failsFrom >= 0 && offset >= a.failsFrom) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, a.piece > 0 && count > a.piece ? a.piece : count, offset);
}

namespace {

using media::WholeRead;
using pelorin_test::TempDir;

const std::string kBytes = "0123456789";

// A descriptor for a case, and what closes it.
struct Descriptor {
    int fd = -1;
    std::function<void()> close;
};

enum class Source {
    TheFile,             // the ten bytes
    AnEmptyFile,         //
    TheFileInPieces,     // the ten bytes, three at a time
    TheFileInterrupted,  // the ten bytes, every other read interrupted
    TheFileFailingAt6,   // the ten bytes, three at a time, the reads from the seventh on failing (EIO)
    AFolder,             // no bytes to read: EISDIR
    APipe,               // no offset to read at: ESPIPE
    TheFileToWriteOnly,  // not open to read: EBADF
};

struct Case {
    const char* name;
    Source source;
    unsigned long long offset;
    size_t size;
    WholeRead::Ending ending;
    std::string bytes;  // what was read
    int error;
};

class ReadWholeTable : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        g_awkward = Awkward();
        if (descriptor.close) descriptor.close();
    }

    Descriptor Open(Source source) {
        const std::string file = dir.file("ten"), empty = dir.file("empty");
        std::ofstream(file, std::ios::binary) << kBytes;
        std::ofstream(empty, std::ios::binary).flush();
        Descriptor d;
        switch (source) {
        case Source::TheFile:
        case Source::TheFileInPieces:
        case Source::TheFileInterrupted:
        case Source::TheFileFailingAt6:
            d.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            break;
        case Source::AnEmptyFile:
            d.fd = ::open(empty.c_str(), O_RDONLY | O_CLOEXEC);
            break;
        case Source::AFolder:
            d.fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            break;
        case Source::APipe: {
            int ends[2];
            EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            EXPECT_EQ(::write(ends[1], kBytes.data(), kBytes.size()), ssize_t(kBytes.size()));
            d.fd = ends[0];
            const int writer = ends[1];
            d.close = [reader = ends[0], writer] {
                ::close(reader);
                ::close(writer);
            };
            return d;
        }
        case Source::TheFileToWriteOnly:
            d.fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            break;
        }
        d.close = [fd = d.fd] { ::close(fd); };
        Awkward awkward;
        awkward.fd = d.fd;
        if (source == Source::TheFileInPieces) awkward.piece = 3;
        if (source == Source::TheFileInterrupted) awkward.interrupting = true;
        if (source == Source::TheFileFailingAt6) awkward.piece = 3, awkward.failsFrom = 6;
        if (source == Source::TheFileInPieces || source == Source::TheFileInterrupted ||
            source == Source::TheFileFailingAt6)
            g_awkward = awkward;
        return d;
    }

    TempDir dir;
    Descriptor descriptor;
};

TEST_P(ReadWholeTable, SaysHowThePieceEndedAndWhatWasRead) {
    const Case& c = GetParam();
    descriptor = Open(c.source);
    ASSERT_GE(descriptor.fd, 0);
    std::string buffer(c.size, '\xee');
    const WholeRead read = media::readWhole(descriptor.fd, c.offset, &buffer[0], c.size);
    EXPECT_EQ(read.ending, c.ending);
    EXPECT_EQ(read.whole(), c.ending == WholeRead::Ending::Whole);
    EXPECT_EQ(read.bytes, c.bytes.size());
    EXPECT_EQ(buffer.substr(0, read.bytes), c.bytes);
    EXPECT_EQ(read.error, c.error);
    // (the awkward descriptors' reads were awkward: more than one was needed)
    if (g_awkward.fd >= 0) {
        EXPECT_GT(g_awkward.reads, 1);
    }
    // Nothing is written past what was read.
    EXPECT_EQ(buffer.substr(read.bytes), std::string(c.size - read.bytes, '\xee'));
}

const unsigned long long kPastEveryFile = static_cast<unsigned long long>(std::numeric_limits<off_t>::max()) + 1;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWholeTable,
    ::testing::Values(
        Case{"TheWholeFile", Source::TheFile, 0, 10, WholeRead::Ending::Whole, kBytes, 0},
        Case{"APieceInside", Source::TheFile, 3, 4, WholeRead::Ending::Whole, "3456", 0},
        Case{"NothingAskedFor", Source::TheFile, 4, 0, WholeRead::Ending::Whole, "", 0},
        Case{"TheFileEndsFirst", Source::TheFile, 6, 10, WholeRead::Ending::FileEnded, "6789", 0},
        Case{"AtTheEnd", Source::TheFile, 10, 1, WholeRead::Ending::FileEnded, "", 0},
        Case{"PastTheEnd", Source::TheFile, 100, 5, WholeRead::Ending::FileEnded, "", 0},
        Case{"PastTheLargestOffset", Source::TheFile, kPastEveryFile, 5, WholeRead::Ending::FileEnded, "", 0},
        Case{"AnEmptyFile", Source::AnEmptyFile, 0, 4, WholeRead::Ending::FileEnded, "", 0},
        Case{"ThreeBytesAReadWhole", Source::TheFileInPieces, 1, 8, WholeRead::Ending::Whole, "12345678", 0},
        Case{"ThreeBytesAReadToTheEnd", Source::TheFileInPieces, 2, 20, WholeRead::Ending::FileEnded, "23456789", 0},
        Case{"InterruptedReadsMadeAgain", Source::TheFileInterrupted, 0, 10, WholeRead::Ending::Whole, kBytes, 0},
        Case{"AFailureAfterSomeBytesSaysThem", Source::TheFileFailingAt6, 0, 10, WholeRead::Ending::Failed, "012345",
             EIO},
        Case{"AFolderFails", Source::AFolder, 0, 4, WholeRead::Ending::Failed, "", EISDIR},
        Case{"APipeFails", Source::APipe, 0, 4, WholeRead::Ending::Failed, "", ESPIPE},
        Case{"AFileOpenToWriteFails", Source::TheFileToWriteOnly, 0, 4, WholeRead::Ending::Failed, "", EBADF}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
