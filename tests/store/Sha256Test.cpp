// The digest that binds stored findings to their registered token gives SHA-256's published
// values, for messages that end at every place a block's padding can fall.
#include <gtest/gtest.h>

#include <string>

#include "kestrum/opening/Sha256.h"

namespace {

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

const Vector kVectors[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 55 bytes: the padding and length just fill one block
    {"OneBlockOfPaddingJustFull", std::string(55, 'x'),
     "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    // 56 bytes: the length no longer fits the first block
    {"TwoBlocksOfPadding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"AWholeBlock", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    {"AMillionAs", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // a NUL byte is a byte like any other
    {"WithANulByte", std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
};

class Sha256Test : public testing::TestWithParam<Vector> {};

}  // namespace

TEST_P(Sha256Test, GivesThePublishedDigest) {
    EXPECT_EQ(kestrum_opening::Sha256Hex(GetParam().message), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Sha256Test, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });
