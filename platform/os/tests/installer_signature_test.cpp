#include "os/installer_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signing_keys.h"
#include "testsupport/scratch_dir.h"

namespace {

using os::SignatureCheck;
using os_test::MakeSigningKey;
using os_test::SignFile;
using os_test::SigningKey;
using testsupport::ScratchDir;

std::string Payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 17) >> 3);
    return bytes;
}

class InstallerSignatureTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

// Which publisher keys the check accepts: the two pinned kinds sign and verify; weaker or
// other kinds verify nothing even with a signature they made themselves.
TEST_F(InstallerSignatureTest, OnlyP256AndRsa2048OrMoreVerify) {
    struct Case {
        const char* name;
        const char* algorithm;
        const char* option;
        SignatureCheck expected;
    };
    const std::vector<Case> cases = {
        {"p256", "EC", "ec_paramgen_curve:P-256", SignatureCheck::kVerified},
        {"rsa2048", "RSA", "rsa_keygen_bits:2048", SignatureCheck::kVerified},
        {"rsa1024", "RSA", "rsa_keygen_bits:1024", SignatureCheck::kUnusableKey},
        {"p384", "EC", "ec_paramgen_curve:P-384", SignatureCheck::kUnusableKey},
    };
    // Larger than one read, so the streaming is part of what is checked.
    const auto file = dir.Write("setup", Payload(200 * 1024 + 7));
    for (const Case& c : cases) {
        const auto key = MakeSigningKey(dir.path(), c.name, c.algorithm, c.option);
        ASSERT_TRUE(key) << c.name;
        const auto sig = dir / (std::string(c.name) + ".sig");
        ASSERT_TRUE(SignFile(*key, file, sig)) << c.name;
        EXPECT_EQ(os::VerifyDetachedSignature(file, sig, key->publicBase64), c.expected) << c.name;
    }
}

TEST_F(InstallerSignatureTest, AnythingButTheSignedBytesUnderThePinnedKeyFails) {
    const auto key = MakeSigningKey(dir.path(), "publisher", "EC", "ec_paramgen_curve:P-256");
    const auto other = MakeSigningKey(dir.path(), "other", "EC", "ec_paramgen_curve:P-256");
    ASSERT_TRUE(key && other);
    const std::string bytes = Payload(70000);
    const auto file = dir.Write("setup", bytes);
    const auto sig = dir / "setup.sig";
    const auto otherSig = dir / "other.sig";
    ASSERT_TRUE(SignFile(*key, file, sig));
    ASSERT_TRUE(SignFile(*other, file, otherSig));
    ASSERT_EQ(os::VerifyDetachedSignature(file, sig, key->publicBase64), SignatureCheck::kVerified);

    std::string flipped = bytes;
    flipped[40000] ^= 1;
    EXPECT_EQ(os::VerifyDetachedSignature(dir.Write("tampered", flipped), sig, key->publicBase64),
              SignatureCheck::kMismatch);
    EXPECT_EQ(os::VerifyDetachedSignature(dir.Write("cut", bytes.substr(0, 65536)), sig, key->publicBase64),
              SignatureCheck::kMismatch);
    EXPECT_EQ(os::VerifyDetachedSignature(file, otherSig, key->publicBase64), SignatureCheck::kMismatch);
    EXPECT_EQ(os::VerifyDetachedSignature(file, sig, other->publicBase64), SignatureCheck::kMismatch);
    EXPECT_EQ(os::VerifyDetachedSignature(file, dir.Write("junk.sig", "not a signature"), key->publicBase64),
              SignatureCheck::kMismatch);
    EXPECT_EQ(os::VerifyDetachedSignature(file, dir.Write("empty.sig", ""), key->publicBase64),
              SignatureCheck::kUnreadable);
    EXPECT_EQ(os::VerifyDetachedSignature(file, dir.Write("huge.sig", Payload(9000)), key->publicBase64),
              SignatureCheck::kUnreadable);
    EXPECT_EQ(os::VerifyDetachedSignature(file, dir / "missing.sig", key->publicBase64), SignatureCheck::kUnreadable);
    EXPECT_EQ(os::VerifyDetachedSignature(dir / "missing", sig, key->publicBase64), SignatureCheck::kUnreadable);
    EXPECT_EQ(os::VerifyDetachedSignature(dir.path(), sig, key->publicBase64), SignatureCheck::kUnreadable);
}

TEST_F(InstallerSignatureTest, AnEmptyOrMalformedPinnedKeyVerifiesNothing) {
    const auto key = MakeSigningKey(dir.path(), "publisher", "RSA", "rsa_keygen_bits:2048");
    ASSERT_TRUE(key);
    const auto file = dir.Write("setup", "#!/bin/sh\nexit 0\n");
    const auto sig = dir / "setup.sig";
    ASSERT_TRUE(SignFile(*key, file, sig));
    const std::string& good = key->publicBase64;
    // A pasted key may be wrapped; that alone does not spoil it.
    const std::string wrapped = good.substr(0, 64) + "\n" + good.substr(64) + "\n";
    EXPECT_EQ(os::VerifyDetachedSignature(file, sig, wrapped), SignatureCheck::kVerified);

    struct Case {
        std::string key;
        SignatureCheck expected;
    };
    const std::vector<Case> cases = {
        {"", SignatureCheck::kNoKey},
        {"  \n", SignatureCheck::kNoKey},
        {"not base64 at all!", SignatureCheck::kUnusableKey},
        {good.substr(0, good.size() - 8), SignatureCheck::kUnusableKey},  // cut short
        {good + "AAAA", SignatureCheck::kUnusableKey},                    // trailing bytes
        {"-----BEGIN PUBLIC KEY-----", SignatureCheck::kUnusableKey},
    };
    for (const Case& c : cases) EXPECT_EQ(os::VerifyDetachedSignature(file, sig, c.key), c.expected) << c.key;
}

}  // namespace
