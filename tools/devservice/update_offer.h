#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
struct Response;
}

namespace devservice {

class Service;

// A newer client version offered on demand: the version check answers with it, and its
// installer, a small POSIX shell script that writes a marker file and ends, lies in the
// object store under `fileUrl` with its detached signature under `fileUrl` + ".sig"
// (SHA-256, signed with the private key given as a PEM file, as `openssl dgst -sha256
// -sign` writes it). No key is kept with the service: whoever starts it makes one.
struct UpdateOffer {
    // What can go wrong with the offered download, on demand.
    enum class Fault {
        kNone,
        kTampered,          // the stored installer differs from the signed one by one byte
        kMissingSignature,  // no ".sig" object
        kWrongSignature,    // a signature of other bytes, by the same key
        kCutTransfer,       // the installer's download breaks off half-way
    };

    int versionCode = 91;
    int forceUpdate = 0;
    std::string version = "1.0.91";
    std::string notes = "1. 修复已知问题\n2. 提升稳定性";
    std::filesystem::path signerKey;  // PEM private key (EC or RSA)
    std::filesystem::path marker;     // what the demo installer writes when it runs
    Fault fault = Fault::kNone;
    // Whether the download takes a couple of seconds, so that a person sees its progress:
    // the installer carries padding and is served at kPacedBytesPerSecond.
    bool paced = false;
    static constexpr std::size_t kPacedSize = 3u << 20;
    static constexpr std::size_t kPacedBytesPerSecond = 1u << 20;

    // The object key of the installer.
    std::string FileUrl() const;
    // The demo installer's bytes.
    std::string Installer() const;
};

// "tampered", "no-signature", "wrong-signature", "cut"; nothing for another word.
std::optional<UpdateOffer::Fault> ParseUpdateFault(const std::string& word);

// Stores the installer and its signature and makes the version check answer with the
// offer. False (nothing changed) when the key cannot be read or cannot sign.
bool OfferUpdate(Service& service, const UpdateOffer& offer);

// Sends `bytes`' full length as Content-Length, then only the first half, then drops the
// connection: a transfer cut off midway.
void ServeCutOff(httplib::Response& res, std::string bytes);
// Sends `bytes` in small pieces at about `bytes_per_second`.
void ServePaced(httplib::Response& res, std::string bytes, std::size_t bytes_per_second);

}  // namespace devservice
