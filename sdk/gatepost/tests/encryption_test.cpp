#include "gatepost/encryption.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "log_capture.h"

namespace gatepost {
namespace {

std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<unsigned char> UBytes(const std::string& hex) {
    std::string b = Bytes(hex);
    return {b.begin(), b.end()};
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 15]);
    }
    return s;
}

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(IEncryption::Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(IEncryption::Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(IEncryption::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(IEncryption::Sha256(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Embedded zero bytes are hashed, not taken as an end (printf 'a\0b' | openssl dgst -sha256).
    EXPECT_EQ(IEncryption::Sha256(std::string("a\0b", 3)),
              "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

// RFC 4231 test cases 1-4, 6 and 7 (case 5 is a truncated MAC).
TEST(HmacSha256, Rfc4231Vectors) {
    struct Case {
        std::string key, data, mac;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {Bytes("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) EXPECT_EQ(IEncryption::HmacSha256(c.key, c.data), c.mac) << c.data;
}

TEST(HmacSha256, EmptyKeyIsStillAKey) {
    // printf '' | openssl dgst -sha256 -hmac ''
    EXPECT_EQ(IEncryption::HmacSha256("", ""), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Base64, Rfc4648VectorsWithAndWithoutLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(IEncryption::Base64Encode(plain.data(), static_cast<int>(plain.size()), false), coded);
        EXPECT_EQ(IEncryption::Base64Encode(plain.data(), static_cast<int>(plain.size()), true),
                  coded.empty() ? "" : coded + "\n");
    }
}

TEST(Base64, LineBreaksEvery64Characters) {
    std::string data(48, 'x');
    std::string one_line = IEncryption::Base64Encode(data.data(), 48, false);
    ASSERT_EQ(one_line.size(), 64u);
    EXPECT_EQ(IEncryption::Base64Encode(data.data(), 48, true), one_line + "\n");

    std::string longer(49, 'x');
    std::string broken = IEncryption::Base64Encode(longer.data(), 49, true);
    EXPECT_EQ(broken.find('\n'), 64u);
    EXPECT_EQ(broken.back(), '\n');
    EXPECT_EQ(broken.size(), 64u + 1 + 4 + 1);
}

TEST(Base64, RoundTripsAnyBytesAndLength) {
    std::mt19937 rng(7);
    for (int length = 0; length <= 300; ++length) {
        std::string data(static_cast<size_t>(length), '\0');
        for (auto& c : data) c = static_cast<char>(rng());
        for (bool newlines : {false, true}) {
            std::string coded = IEncryption::Base64Encode(data.data(), length, newlines);
            EXPECT_EQ(IEncryption::Base64Decode(coded.data(), static_cast<int>(coded.size()), newlines), data)
                << "length " << length << " newlines " << newlines;
        }
    }
}

TEST(Base64, RejectsBadArgumentsAndSurvivesJunk) {
    EXPECT_EQ(IEncryption::Base64Encode(nullptr, 4, false), "");
    EXPECT_EQ(IEncryption::Base64Encode("abcd", -1, false), "");
    EXPECT_EQ(IEncryption::Base64Decode(nullptr, 4, false), "");
    EXPECT_EQ(IEncryption::Base64Decode("Zm9v", -3, true), "");
    const char junk[] = "!!@@##$$%%^^&&**";
    EXPECT_LE(IEncryption::Base64Decode(junk, sizeof(junk) - 1, false).size(), sizeof(junk));
    EXPECT_LE(IEncryption::Base64Decode(junk, sizeof(junk) - 1, true).size(), sizeof(junk));
}

// NIST SP 800-38A F.2.5 (CBC-AES256.Encrypt) and F.2.6 (Decrypt).
class Aes256Cbc : public ::testing::Test {
protected:
    const std::vector<unsigned char> key = UBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::vector<unsigned char> iv = UBytes("000102030405060708090a0b0c0d0e0f");
    const std::vector<unsigned char> plain = UBytes(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // The four NIST blocks, then the padding block. The last block was computed with
    //   xxd -r -p <<< <plain hex> | openssl enc -aes-256-cbc -K <key> -iv <iv> | xxd -p
    const std::string cipher_hex =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
        "3f461796d6b0d6b2e0c2a72b4d80e644";
};

TEST_F(Aes256Cbc, NistVectorWithPadding) {
    std::vector<unsigned char> out;
    ASSERT_EQ(IEncryption::Aes256Encrypt(plain.data(), 64, key.data(), iv.data(), out), 0);
    EXPECT_EQ(Hex(out), cipher_hex);

    std::vector<unsigned char> back;
    ASSERT_EQ(IEncryption::Aes256Decrypt(out.data(), static_cast<int>(out.size()), key.data(), iv.data(), back), 0);
    EXPECT_EQ(back, plain);
}

TEST_F(Aes256Cbc, OutputSizesFollowThePadding) {
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100}) {
        // One spare byte so that even the empty message has a non-null pointer.
        std::vector<unsigned char> buffer(static_cast<size_t>(length) + 1, 0x5a), out, back;
        ASSERT_EQ(IEncryption::Aes256Encrypt(buffer.data(), length, key.data(), iv.data(), out), 0);
        EXPECT_EQ(out.size(), static_cast<size_t>((length / 16 + 1) * 16)) << length;
        ASSERT_EQ(IEncryption::Aes256Decrypt(out.data(), static_cast<int>(out.size()), key.data(), iv.data(), back), 0);
        EXPECT_EQ(back, std::vector<unsigned char>(buffer.begin(), buffer.end() - 1));
    }
}

TEST_F(Aes256Cbc, FailuresReturnMinusOne) {
    LogCapture log;
    std::vector<unsigned char> out{1, 2, 3};
    const std::vector<unsigned char> untouched = out;
    EXPECT_EQ(IEncryption::Aes256Encrypt(nullptr, 16, key.data(), iv.data(), out), -1);
    EXPECT_EQ(IEncryption::Aes256Encrypt(plain.data(), -1, key.data(), iv.data(), out), -1);
    EXPECT_EQ(IEncryption::Aes256Encrypt(plain.data(), 16, nullptr, iv.data(), out), -1);
    EXPECT_EQ(IEncryption::Aes256Decrypt(plain.data(), 16, key.data(), nullptr, out), -1);
    EXPECT_EQ(out, untouched);

    // Not a whole number of blocks: the finish step fails.
    std::vector<unsigned char> cipher = UBytes(cipher_hex);
    EXPECT_EQ(IEncryption::Aes256Decrypt(cipher.data(), 70, key.data(), iv.data(), out), -1);
    EXPECT_TRUE(log.Contains("[GATEPOST]EVP_DecryptFinal_ex Failed"));

    // A wrong key spoils the padding of this vector.
    std::vector<unsigned char> wrong = key;
    wrong[0] ^= 1;
    EXPECT_EQ(IEncryption::Aes256Decrypt(cipher.data(), 80, wrong.data(), iv.data(), out), -1);
}

}  // namespace
}  // namespace gatepost
