#pragma once

#include <filesystem>
#include <string_view>

// The check a downloaded installer passes before it may run: a detached signature over the
// file's bytes (SHA-256, as `openssl dgst -sha256 -sign` writes it) that verifies against
// the one publisher key the client pins. Nothing verifies without a usable pinned key.
namespace os {

enum class SignatureCheck {
    kVerified,
    kNoKey,        // the pinned key is empty
    kUnusableKey,  // not Base64 of a DER public key, or not EC P-256 / RSA of 2048 bits or more
    kUnreadable,   // the file or its signature cannot be read (missing, too large, an I/O error)
    kMismatch,     // the signature does not verify: other bytes, another key, or garbage
};

// The signer's public key as the setting holds it: Base64 of a DER SubjectPublicKeyInfo.
// The file is read in pieces, never whole into memory.
SignatureCheck VerifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signature,
                                       std::string_view publicKeyBase64);

// A short English word for logs ("verified", "no key", ...).
const char* SignatureCheckText(SignatureCheck check);

}  // namespace os
