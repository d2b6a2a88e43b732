#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/process.h"

// Publisher key pairs made at run time with the openssl command line (no key is kept in
// the sources), and detached signatures as the release process writes them.
namespace os_test {

struct SigningKey {
    std::filesystem::path privatePem;
    std::string publicBase64;  // DER SubjectPublicKeyInfo, as the client's setting holds it
};

inline std::optional<std::string> OpenSsl(const std::vector<std::string>& args) {
    return os::RunAndCapture("/usr/bin/openssl", args, std::chrono::seconds(60));
}

// `algorithm` and `option` as genpkey takes them: {"EC", "ec_paramgen_curve:P-256"},
// {"RSA", "rsa_keygen_bits:2048"}, {"ED25519", ""}.
inline std::optional<SigningKey> MakeSigningKey(const std::filesystem::path& folder, const std::string& name,
                                                const std::string& algorithm, const std::string& option) {
    SigningKey key;
    key.privatePem = folder / (name + ".pem");
    std::vector<std::string> args = {"genpkey", "-algorithm", algorithm, "-out", key.privatePem.string()};
    if (!option.empty()) args.insert(args.end(), {"-pkeyopt", option});
    if (!OpenSsl(args)) return std::nullopt;
    const auto der = folder / (name + ".der");
    if (!OpenSsl({"pkey", "-in", key.privatePem.string(), "-pubout", "-outform", "DER", "-out", der.string()})) {
        return std::nullopt;
    }
    auto base64 = OpenSsl({"base64", "-A", "-in", der.string()});
    if (!base64) return std::nullopt;
    key.publicBase64 = *base64;
    return key;
}

// Writes `file`.sig: the SHA-256 signature of the file's bytes.
inline bool SignFile(const SigningKey& key, const std::filesystem::path& file, const std::filesystem::path& signature) {
    return OpenSsl({"dgst", "-sha256", "-sign", key.privatePem.string(), "-out", signature.string(), file.string()})
        .has_value();
}

}  // namespace os_test
