// The password cipher and the Base64 forms of the stored passwords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnsdk/crypt.h"
#include "tarnsdk/error.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs TARNBufCrypt from in into a new buffer of the same size. A nonzero return is flagged as a
// test failure without stopping the test, so tests can chain calls and compare the results.
Bytes crypt(const Bytes &in) {
    Bytes out(in.size());
    EXPECT_EQ(TARNBufCrypt(in.data(), out.data(), in.size()), 0);
    return out;
}

TEST(PasswordCipher, IsItsOwnInverseForEveryByteValueAtEveryCounterPosition) {
    // 600 bytes: every value, and the counters past their first wrap.
    Bytes text;
    // The step of 7 shares no factor with 256, so the first 256 values of (i*7+3)%256 are all
    // distinct and cover every byte value. For example, i=0 gives 3, i=1 gives 10 and i=37 gives
    // 262%256=6.
    for (int i = 0; i < 600; ++i) {
        text.push_back(static_cast<unsigned char>((i * 7 + 3) % 256));
    }
    const Bytes cipher = crypt(text);
    // This only shows that the text changes as a whole; the loop below checks each single byte
    // value.
    EXPECT_NE(cipher, text);
    EXPECT_EQ(crypt(cipher), text);
    EXPECT_EQ(crypt(text), cipher); // counters restart at each call
    // A one-byte input is ciphered only at the first counter position, so this loop tests every
    // byte value there. The 600-byte text above covers the later positions.
    for (int value = 0; value < 256; ++value) {
        const Bytes one{static_cast<unsigned char>(value)};
        EXPECT_EQ(crypt(crypt(one)), one) << value;
        EXPECT_NE(crypt(one), one) << value; // the pairing has no fixed points
    }
}

TEST(PasswordCipher, WorksInPlaceAndRefusesAbsentBuffers) {
    Bytes text{'s', 'e', 'c', 'r', 'e', 't'};
    Bytes copy = text;
    // Passing the same pointer as source and destination must give the same bytes as ciphering
    // into a separate buffer.
    ASSERT_EQ(TARNBufCrypt(copy.data(), copy.data(), copy.size()), 0);
    EXPECT_EQ(copy, crypt(text));
    // A null source with a nonzero length returns -1 and records the bad-parameter code, which
    // TLIBCErrGet reads back.
    EXPECT_EQ(TARNBufCrypt(nullptr, copy.data(), 1), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

TEST(PasswordCipher, StringFormRefusesTextsThatDoNotFitWithTheirTerminator) {
    // Six bytes hold a five-character text plus its terminator. "12345" fits exactly; "123456"
    // needs seven and is refused with -1 and the buffer-small code.
    char szOut[6];
    EXPECT_EQ(TARNStrCrypt("12345", szOut, sizeof(szOut)), 0);
    EXPECT_EQ(szOut[5], '\0');
    char szBack[6];
    EXPECT_EQ(TARNStrCrypt(szOut, szBack, sizeof(szBack)), 0); // no cipher byte of it is zero
    EXPECT_STREQ(szBack, "12345");
    EXPECT_EQ(TARNStrCrypt("123456", szOut, sizeof(szOut)), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
}

struct Base64Case {
    std::string bytes;
    std::string text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, EncodesAndDecodesTheStandardForm) {
    const Base64Case &c = GetParam();
    char szOut[64];
    const auto *pIn = reinterpret_cast<const unsigned char *>(c.bytes.data());
    // The encoder returns the length of the text without the terminator, e.g. 4 for "foo" giving
    // "Zm9v". Comparing szOut as a C string shows that it also writes the terminator.
    EXPECT_EQ(TARNEncodingBase64Encode(pIn, c.bytes.size(), szOut, sizeof(szOut)),
              static_cast<int>(c.text.size()));
    EXPECT_EQ(szOut, c.text);
    unsigned char decoded[64];
    // cbDecoded goes in as the capacity of decoded and comes back as the number of bytes written.
    // Decoding returns 1 on success and 0 on failure, not the encoder's -1.
    size_t cbDecoded = sizeof(decoded);
    ASSERT_EQ(TARNEncodingBase64Decode(c.text.data(), c.text.size(), decoded, &cbDecoded), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(decoded), cbDecoded), c.bytes);
}

// The rows cover each padding case: 1 byte gives two "=", 2 bytes give one, 3 bytes give none, and
// 4 bytes start a second padded group. The last row holds a zero byte, so its std::string is built
// with an explicit length of 3.
INSTANTIATE_TEST_SUITE_P(Table, Base64,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                                           Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                                           Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{std::string("\0\xff\xfe", 3), "AP/+"}));

class Base64Refused : public ::testing::TestWithParam<const char *> {};

TEST_P(Base64Refused, DecodingFails) {
    unsigned char decoded[16];
    size_t cbDecoded = sizeof(decoded);
    const std::string text = GetParam();
    EXPECT_EQ(TARNEncodingBase64Decode(text.data(), text.size(), decoded, &cbDecoded), 0) << text;
}

// The refused inputs are a character outside the alphabet, padding in the middle, three padding
// characters, leading padding, data after padding, a length that is not a multiple of four, output
// larger than the 16-byte buffer, and a space.
INSTANTIATE_TEST_SUITE_P(Table, Base64Refused,
                         ::testing::Values("Zm9v!A==", "Zg==Zg==", "Z===", "=Zg=", "Zg=a", "Zm9",
                                           "Zm9vYmFyYmF6cXV4cXV1eHk=" /* 17 bytes into 16 */,
                                           "Zm 9"));

TEST(Base64, EncodingThatDoesNotFitIsRefused) {
    char szOut[5];
    const unsigned char rgIn[] = {'f', 'o', 'o', 'b'};
    // Three bytes encode to four characters plus a terminator, exactly the five available. Four
    // bytes need eight characters plus a terminator, so the call gives -1.
    EXPECT_EQ(TARNEncodingBase64Encode(rgIn, 3, szOut, sizeof(szOut)), 4);
    EXPECT_EQ(TARNEncodingBase64Encode(rgIn, 4, szOut, sizeof(szOut)), -1);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
}

struct ToZeroCase {
    std::string bytes; // a terminator follows
    std::string text;
};

class Base64ToZero : public ::testing::TestWithParam<ToZeroCase> {};

TEST_P(Base64ToZero, EncodesUpToTheFirstZeroAndStopsBeforeAGroupStartingWithZero) {
    char szOut[64];
    // c_str supplies the terminating zero that the encoder stops on. In a string with an embedded
    // zero, the bytes after it are never seen.
    const auto *pIn = reinterpret_cast<const unsigned char *>(GetParam().bytes.c_str());
    EXPECT_EQ(TARNEncodingBase64EncodeToZero(pIn, szOut, sizeof(szOut)),
              static_cast<int>(GetParam().text.size()));
    EXPECT_EQ(szOut, GetParam().text);
}

// The terminating zero is itself encoded when it completes a group. "f" becomes "ZgA=", which is
// 'f' followed by 0. "foo" fills a whole group, so the zero would start a new group and is left
// out. "fo\0ob" encodes like "fo".
INSTANTIATE_TEST_SUITE_P(Table, Base64ToZero,
                         ::testing::Values(ToZeroCase{"", ""}, ToZeroCase{"f", "ZgA="},
                                           ToZeroCase{"fo", "Zm8A"}, ToZeroCase{"foo", "Zm9v"},
                                           ToZeroCase{"foob", "Zm9vYgA="},
                                           ToZeroCase{std::string("fo\0ob", 5), "Zm8A"}));

// 129 bytes are 43 groups of three, giving 172 characters, or 173 with the terminator. 130 bytes
// need a 44th group, giving 176 characters, and are refused.
TEST(StoredForm, IsBase64OfTheCipherAndFitsOnlyWithRoomForEveryGroup) {
    char szStored[173];
    const std::string clear(129, 'p');
    // TLIBCryptSzEncrypt returns a non-null pointer on success and nullptr on failure.
    ASSERT_NE(TLIBCryptSzEncrypt(clear.c_str(), szStored, sizeof(szStored)), nullptr);
    EXPECT_EQ(std::string(szStored).size(), 172U);
    unsigned char decoded[173];
    size_t cbDecoded = sizeof(decoded);
    ASSERT_EQ(TARNEncodingBase64Decode(szStored, 172, decoded, &cbDecoded), 1);
    ASSERT_EQ(cbDecoded, 129U);
    // Decoding the stored text and applying the cipher once more gives back the clear text. This
    // shows that the stored form is Base64 of the ciphered bytes.
    EXPECT_EQ(crypt(Bytes(decoded, decoded + cbDecoded)), Bytes(clear.begin(), clear.end()));

    const std::string tooLong(130, 'p');
    EXPECT_EQ(TLIBCryptSzEncrypt(tooLong.c_str(), szStored, sizeof(szStored)), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BUFFER_SMALL);
    EXPECT_EQ(TLIBCryptSzEncrypt(nullptr, szStored, sizeof(szStored)), nullptr);
    EXPECT_EQ(TLIBCErrGet(), TLIBC_ERR_BAD_PARAMETER);
}

} // namespace
