// MD5 through OpenSSL: the test suite of the algorithm's definition, and bytes above 127.
#include <gtest/gtest.h>

#include "platform/android/md5.h"

namespace mt {
namespace {

// Known digests fix the result at lengths where padding matters: the 62-character input leaves no
// room for the length field in its 64-byte block, and the 80-digit input spills into a second one.
TEST(Md5, DefinitionTestSuite) {
  struct Vector {
    std::string input;
    const char* digest;
  } vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Vector& v : vectors) EXPECT_EQ(Md5Hex(v.input), v.digest) << '"' << v.input << '"';
}

TEST(Md5, HashesEveryByteIncludingZeroAndHighBytes) {
  // The length 1 is given because a string built from the literal alone would end at the zero byte
  // and be empty.
  EXPECT_EQ(Md5Hex(std::string("\0", 1)), "93b885adfe0da089cdf634904fd59f71");
  EXPECT_EQ(Md5Hex("?"), "d1457b72c3fb323a2671125aef3eab5d");
  // Were byte 0xFF turned into a question mark before hashing, both digests would be equal.
  EXPECT_NE(Md5Hex("\xff"), Md5Hex("?"));
}

}  // namespace
}  // namespace mt
