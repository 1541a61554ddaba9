// The keyed digest that proves stored findings gives HMAC-SHA-256's published values (RFC 4231):
// keys shorter than a block, longer than one (hashed first), and messages of several blocks; and
// the comparison of digests tells every difference.
#include <gtest/gtest.h>

#include <string>

#include "kestrum/common/HmacSha256.h"

namespace {

struct Vector {
    const char* name;
    std::string key, message;
    const char* digest;
};

// The counted strings give exact lengths: 131 bytes exceed SHA-256's 64-byte block, so such a key
// is hashed first, while 20 bytes are padded. The counting key has no zero byte, so building it
// from a plain literal keeps all 25 bytes.
const Vector kVectors[] = {
    {"ShortKey", std::string(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"KeyShorterThanTheDigest", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"RepeatedBytes", std::string(20, '\xaa'), std::string(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"CountingKey",
     std::string(
         "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"),
     std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"KeyLongerThanABlock", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"KeyAndMessageLongerThanABlock", std::string(131, '\xaa'),
     "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
     "hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

class HmacSha256Test : public testing::TestWithParam<Vector> {};

}  // namespace

TEST_P(HmacSha256Test, GivesThePublishedDigest) {
    EXPECT_EQ(kestrum_common::HmacSha256Hex(GetParam().key, GetParam().message), GetParam().digest);
}

// The names become part of the test names, so googletest needs them unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Vectors, HmacSha256Test, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

TEST(SameDigest, TellsEveryDifferenceOfByteOrLength) {
    const std::string digest = kestrum_common::HmacSha256Hex("key", "rows");
    EXPECT_TRUE(kestrum_common::SameDigest(digest, digest));
    for (size_t i = 0; i < digest.size(); ++i) {
        std::string other = digest;
        // The replacement differs from the original digit at every position, so a comparison that
        // stops early or skips a digit fails at that index.
        other[i] = other[i] == '0' ? '1' : '0';
        EXPECT_FALSE(kestrum_common::SameDigest(digest, other)) << i;
    }
    // Cases of unequal length: the longer string begins with the whole digest, so comparing only
    // the digest's own length would accept it, and comparing only the other's length would accept
    // the empty string.
    EXPECT_FALSE(kestrum_common::SameDigest(digest, digest.substr(1)));
    EXPECT_FALSE(kestrum_common::SameDigest(digest, digest + "0"));
    EXPECT_FALSE(kestrum_common::SameDigest(digest, ""));
}
