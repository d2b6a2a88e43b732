#pragma once

#include <optional>
#include <string>
#include <string_view>

// Protection of secrets at rest for the current user: authenticated encryption
// (AES-256-GCM) under a random key kept in a file only this user can read (created on
// first use, mode 0600, in a private folder below the local application-data folder).
// A protected value is Base64 text, so it can sit in XML or a text column.
namespace os {

// The protected form of `plain`, or nothing when no key can be had (the folder cannot be
// named or written) or encryption fails. Callers never fall back to storing `plain`.
std::optional<std::string> ProtectText(std::string_view plain);

enum class UnprotectResult {
  kUnprotected,   // a protected value, decrypted and authenticated
  kNotProtected,  // not in the protected form: stored before protection, used as is
  kFailed,        // in the protected form but it does not decrypt (other key, altered)
};

// Recovers the plain text of a value ProtectText made. A value that is not in the
// protected form is given back unchanged (kNotProtected); a protected value that does not
// authenticate gives an empty text (kFailed).
UnprotectResult UnprotectText(std::string_view stored, std::string* plain);

// Base64 (standard alphabet, padded) used for the protected form.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace os
