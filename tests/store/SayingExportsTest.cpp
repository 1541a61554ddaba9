// What the library lends its host of its rules for saying things: a text from outside made
// sayable by the one rule the library says its own texts by, and the process's file-size limit,
// read where the library reads it, in the library's words.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "kestrum/kestrum.h"
#include "kestrum/common/Sayable.h"

namespace {

// What an export that copies its text out gives, whole.
template <class Ask>
std::string Asked(Ask ask) {
    std::string text(size_t(ask(nullptr, 0)), '\0');
    ask(text.data(), int(text.size()) + 1);
    return text;
}

}  // namespace

TEST(SayingExports, ATextIsSaidByTheLibrarysOneRuleWithinTheBoundGiven) {
    const std::string hostile = std::string("a\nb\x1b]0;t\x07\xe2\x80\xae\xff", 13) + std::string(1, '\0') + "z";
    const auto said = [](const std::string& text, int most) {
        return Asked(
            [&](char* dst, int size) { return KSSayableText(text.data(), int(text.size()), most, dst, size); });
    };
    EXPECT_EQ(said(hostile, 1024), kestrum_common::Sayable(hostile, 1024));
    EXPECT_EQ(said(hostile, 1024), "a\\x0ab\\x1b]0;t\\x07\\u202e\\xff\\x00z");
    EXPECT_EQ(said(std::string(100, '\x1b'), 13), "\\x1b\\x1b\xe2\x80\xa6");
    EXPECT_EQ(said("", 8), "");
    // A buffer too small takes what fits; the length is the whole text's.
    char small[4] = "xyz";
    EXPECT_EQ(KSSayableText("\n\n", 2, 64, small, sizeof small), 8);
    EXPECT_STREQ(small, "\\x0");
    // What it cannot say it refuses, its buffer left as it was.
    char untouched[4] = "xyz";
    EXPECT_EQ(KSSayableText(nullptr, 3, 64, untouched, sizeof untouched), ZPD_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KSSayableText("abc", -1, 64, untouched, sizeof untouched), ZPD_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KSSayableText("abc", 3, 0, untouched, sizeof untouched), ZPD_ERR_BAD_ARGUMENT);
    EXPECT_STREQ(untouched, "xyz");
}

TEST(SayingExports, TheFileSizeLimitAndAFileBeyondItAreSaidAsTheLibrarySaysThem) {
    pelorin_test::TempDir dir;
    const std::string large = dir.file("large.qvdb");
    const std::string small = dir.file("small.qvdb");
    std::ofstream(large, std::ios::binary) << std::string(10000, 'x');
    std::ofstream(small, std::ios::binary) << std::string(100, 'x');
    const auto limit = [] { return Asked([](char* dst, int size) { return KSFileSizeLimit(dst, size); }); };
    const auto beyond = [](const std::string& path) {
        return Asked([&](char* dst, int size) { return KSFileBeyondSizeLimit(path.c_str(), dst, size); });
    };
    {
        FileSizeLimit limited(true, 4096);
        EXPECT_EQ(limit(), "file-size limit (ulimit -f) of 4096 bytes");
        EXPECT_EQ(beyond(large),
                  "it holds 10000 bytes, more than this process may write to a file under its file-size limit "
                  "(ulimit -f) of 4096 bytes");
        EXPECT_EQ(beyond(small), "") << "a file within the limit";
        EXPECT_EQ(beyond(dir.path().string()), "") << "a folder is no file";
        EXPECT_EQ(beyond(dir.file("absent")), "");
        EXPECT_EQ(KSFileBeyondSizeLimit(nullptr, nullptr, 0), 0);
    }
}
