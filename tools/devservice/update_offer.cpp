#include "devservice/update_offer.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "devservice/service.h"

namespace devservice {

namespace {

// Quotes a path for the shell: inside single quotes, a quote becomes '\''.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::optional<std::string> Sign(const std::filesystem::path& keyFile, const std::string& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(keyFile.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                       &EVP_PKEY_free);
    if (!key) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSignUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1) {
        return std::nullopt;
    }
    std::string signature(length, '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length) != 1) {
        return std::nullopt;
    }
    signature.resize(length);
    return signature;
}

}  // namespace

std::string UpdateOffer::FileUrl() const { return "app/update/skylet_setup_" + std::to_string(versionCode) + ".sh"; }

std::string UpdateOffer::Installer() const {
    std::string script =
        "#!/bin/sh\n"
        "# Demo installer of version " +
        version +
        ": leaves a marker and ends.\n"
        "echo \"installed " +
        version + "\" > " + ShellQuote(marker.string()) + "\n";
    if (paced) {
        // Comment lines: bulk for the download, nothing for the shell.
        const std::string line = "#" + std::string(78, '.') + "\n";
        while (script.size() + line.size() <= kPacedSize) script += line;
    }
    return script;
}

std::optional<UpdateOffer::Fault> ParseUpdateFault(const std::string& word) {
    if (word == "tampered") return UpdateOffer::Fault::kTampered;
    if (word == "no-signature") return UpdateOffer::Fault::kMissingSignature;
    if (word == "wrong-signature") return UpdateOffer::Fault::kWrongSignature;
    if (word == "cut") return UpdateOffer::Fault::kCutTransfer;
    return std::nullopt;
}

bool OfferUpdate(Service& service, const UpdateOffer& offer) {
    std::string installer = offer.Installer();
    const auto signature =
        Sign(offer.signerKey, offer.fault == UpdateOffer::Fault::kWrongSignature ? installer + "\n" : installer);
    if (!signature) return false;
    if (offer.fault == UpdateOffer::Fault::kTampered) installer[installer.size() / 2] ^= 0x20;
    const std::string key = offer.FileUrl();
    service.PutObject(key, installer);
    if (offer.fault != UpdateOffer::Fault::kMissingSignature) service.PutObject(key + ".sig", *signature);
    if (offer.fault == UpdateOffer::Fault::kCutTransfer) service.CutDownloadsOf(key);
    if (offer.paced) service.PaceDownloadsOf(key, UpdateOffer::kPacedBytesPerSecond);

    Json::Value version(Json::objectValue);
    version["id"] = offer.versionCode;
    version["version"] = offer.version;
    version["versionCode"] = offer.versionCode;
    version["channelCode"] = "sk";
    version["fileUrl"] = key;
    version["content"] = offer.notes;
    version["forceUpdate"] = offer.forceUpdate;
    service.SetVersionRecord(version);
    return true;
}

void ServeCutOff(httplib::Response& res, std::string bytes) {
    const std::size_t full = bytes.size();
    auto body = std::make_shared<std::string>(std::move(bytes));
    res.set_content_provider(full, "application/octet-stream",
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t half = body->size() / 2;
                                 if (offset < half) sink.write(body->data() + offset, half - offset);
                                 return false;  // the connection ends here, short of the length sent
                             });
}

void ServePaced(httplib::Response& res, std::string bytes, std::size_t bytes_per_second) {
    static constexpr std::size_t kPiece = 32u << 10;
    const auto pause = std::chrono::microseconds(1'000'000 * kPiece / std::max<std::size_t>(bytes_per_second, 1));
    const std::size_t full = bytes.size();
    auto body = std::make_shared<std::string>(std::move(bytes));
    res.set_content_provider(full, "application/octet-stream",
                             [body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) std::this_thread::sleep_for(pause);
                                 const std::size_t n = std::min(kPiece, body->size() - offset);
                                 return sink.write(body->data() + offset, n);
                             });
}

}  // namespace devservice
