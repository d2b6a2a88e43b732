#include "os/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

#include "os/file_io.h"
#include "os/known_folders.h"

namespace os {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Every protected value starts with this header; it is also the authenticated data.
constexpr std::string_view kHeader("SKDP\x01", 5);

using Key = std::array<unsigned char, kKeySize>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::mutex g_key_mutex;

fs::path KeyFolder() {
  fs::path root = GetKnownFolder(KnownFolder::kLocalAppData);
  return root.empty() ? fs::path() : root / "skylet-protect";
}

bool ReadKey(const fs::path& file, Key* key) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_size == static_cast<off_t>(kKeySize) &&
            ::read(fd, key->data(), kKeySize) == static_cast<ssize_t>(kKeySize);
  // The key must stay the user's alone.
  if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

// Loads the user's key, creating it when there is none yet. Two processes creating it at
// once agree on one key: each writes a private temporary file and links it into place,
// and the loser reads the winner's key.
bool LoadOrCreateKey(Key* key) {
  std::lock_guard lock(g_key_mutex);
  fs::path folder = KeyFolder();
  if (folder.empty()) return false;
  fs::path file = folder / "user.key";
  if (ReadKey(file, key)) return true;

  if (!CreatePrivateFolder(folder)) return false;

  Key fresh{};
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return false;
  bool created = CreateFileExclusively(
      file, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), 0600);
  if (created) {
    *key = fresh;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return true;
  }
  OPENSSL_cleanse(fresh.data(), fresh.size());
  return ReadKey(file, key);
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=' && i + 2 >= text.size()) {
      ++padding;
    } else if (!alphabet || padding > 0) {
      return std::nullopt;
    }
  }
  std::string out(3 * (text.size() / 4), '\0');
  if (text.empty()) return out;
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0 || static_cast<size_t>(length) < padding) return std::nullopt;
  out.resize(static_cast<size_t>(length) - padding);
  return out;
}

std::optional<std::string> ProtectText(std::string_view plain) {
  Key key{};
  if (!LoadOrCreateKey(&key)) return std::nullopt;
  std::array<unsigned char, kNonceSize> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return std::nullopt;

  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string blob(kHeader);
  blob.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  size_t body = blob.size();
  blob.resize(body + plain.size() + kTagSize);
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  int length = 0;
  int final_length = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kHeader.data()),
                              static_cast<int>(kHeader.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), out + body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), out + body + length, &final_length) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                out + body + plain.size()) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) return std::nullopt;
  return Base64Encode(blob);
}

UnprotectResult UnprotectText(std::string_view stored, std::string* plain) {
  plain->clear();
  auto blob = Base64Decode(stored);
  if (!blob || blob->size() < kHeader.size() + kNonceSize + kTagSize || !blob->starts_with(kHeader)) {
    plain->assign(stored);
    return UnprotectResult::kNotProtected;
  }
  Key key{};
  if (!LoadOrCreateKey(&key)) return UnprotectResult::kFailed;

  const auto* bytes = reinterpret_cast<const unsigned char*>(blob->data());
  const unsigned char* nonce = bytes + kHeader.size();
  const unsigned char* cipher = nonce + kNonceSize;
  size_t cipher_size = blob->size() - kHeader.size() - kNonceSize - kTagSize;
  std::array<unsigned char, kTagSize> tag{};
  std::copy(cipher + cipher_size, cipher + cipher_size + kTagSize, tag.begin());

  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(cipher_size, '\0');
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  int length = 0;
  int final_length = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, static_cast<int>(kHeader.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), target, &length, cipher, static_cast<int>(cipher_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), target + length, &final_length) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    OPENSSL_cleanse(out.data(), out.size());
    return UnprotectResult::kFailed;
  }
  *plain = std::move(out);
  return UnprotectResult::kUnprotected;
}

}  // namespace os
