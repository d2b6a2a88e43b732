#include "core/store/storage_manager.h"

#include <tinyxml2.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "core/util/process_singleton.h"
#include "core/store/profile.h"
#include "os/data_protection.h"
#include "os/file_io.h"
#include "os/os_log.h"
#include "os/profile_file.h"

namespace fs = std::filesystem;

namespace {

using Singleton = ProcessSingleton<StorageManager>;

constexpr const char* kRootName = "userDefaultRoot";
constexpr std::string_view kProtectedKey = "token";

// What was found at the current path.
enum class FileState {
  kNone,       // no file selected
  kReadable,   // parsed (or missing: an empty document)
  kUnreadable, // exists but cannot be read: left alone
  kCorrupt,    // exists but is not well-formed XML: moved aside before it is replaced
};

struct Document {
  FileState state = FileState::kNone;
  std::unique_ptr<tinyxml2::XMLDocument> xml;
  tinyxml2::XMLElement* root = nullptr;
};

Document Load(const fs::path& path) {
  Document doc;
  if (path.empty()) return doc;
  std::string content;
  os::ReadStatus status = os::ReadWholeFile(path, &content);
  if (status == os::ReadStatus::kFailed) {
    doc.state = FileState::kUnreadable;
    return doc;
  }
  doc.xml = std::make_unique<tinyxml2::XMLDocument>();
  tinyxml2::XMLError error = doc.xml->Parse(content.data(), content.size());
  if (error != tinyxml2::XML_SUCCESS && error != tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
    doc.state = FileState::kCorrupt;
    doc.xml->Clear();
  } else {
    doc.state = FileState::kReadable;
  }
  doc.root = doc.xml->RootElement();
  if (doc.root == nullptr) {
    if (doc.xml->FirstChild() == nullptr) doc.xml->InsertEndChild(doc.xml->NewDeclaration());
    doc.root = doc.xml->NewElement(kRootName);
    doc.xml->InsertEndChild(doc.root);
  }
  return doc;
}

bool Save(const fs::path& path, Document& doc) {
  if (doc.state == FileState::kUnreadable || doc.state == FileState::kNone) return false;
  if (doc.state == FileState::kCorrupt) {
    // Keep the damaged file for inspection instead of overwriting it.
    if (!os::MoveAside(path)) return false;
    doc.state = FileState::kReadable;
  }
  tinyxml2::XMLPrinter printer;
  doc.xml->Print(&printer);
  // The file holds the protected sign-in token: keep it to the user.
  return os::WriteFileAtomically(path, std::string_view(printer.CStr(), printer.CStrSize() - 1), 0600);
}

std::string FormatDouble(double value) { return FormatFixed6(value); }

// The stored form of a value, or nothing when it must not be stored.
std::optional<std::string> StoredForm(std::string_view key, std::string_view value) {
  if (key != kProtectedKey || value.empty()) return std::string(value);
  return os::ProtectText(value);
}

}  // namespace

bool StorageManager::IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(key.front())) return false;
  for (char c : key) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

// ---- Batch ----

void StorageManager::Batch::SetBool(std::string_view key, bool value) { SetString(key, value ? "true" : "false"); }
void StorageManager::Batch::SetInt(std::string_view key, int value) { SetString(key, std::to_string(value)); }
void StorageManager::Batch::SetFloat(std::string_view key, float value) { SetDouble(key, value); }
void StorageManager::Batch::SetDouble(std::string_view key, double value) { SetString(key, FormatDouble(value)); }
void StorageManager::Batch::SetString(std::string_view key, std::string_view value) {
  values_.emplace_back(std::string(key), std::string(value));
}

// ---- Snapshot ----

const std::string* StorageManager::Snapshot::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() || !it->second ? nullptr : &*it->second;
}

bool StorageManager::Snapshot::GetBool(std::string_view key, bool fallback) const {
  const std::string* text = Find(key);
  return text ? *text == "true" : fallback;
}

int StorageManager::Snapshot::GetInt(std::string_view key, int fallback) const {
  const std::string* text = Find(key);
  return text ? os::ParseLeadingInt(*text) : fallback;
}

float StorageManager::Snapshot::GetFloat(std::string_view key, float fallback) const {
  return static_cast<float>(GetDouble(key, fallback));
}

double StorageManager::Snapshot::GetDouble(std::string_view key, double fallback) const {
  const std::string* text = Find(key);
  return text ? ParseLeadingDouble(*text).value_or(0.0) : fallback;
}

std::string StorageManager::Snapshot::GetString(std::string_view key, std::string_view fallback) const {
  const std::string* text = Find(key);
  if (!text) return std::string(fallback);
  if (key != kProtectedKey) return *text;
  std::string plain;
  // A value written before protection is used as it is; one that no longer decrypts
  // (another user's key, altered) is of no use to anyone.
  if (os::UnprotectText(*text, &plain) == os::UnprotectResult::kFailed) return std::string(fallback);
  return plain;
}

// ---- StorageManager ----

StorageManager& StorageManager::GetInstance() {
  return Singleton::Get([] { return std::make_unique<StorageManager>(); });
}

void StorageManager::ResetInstanceForTesting() { Singleton::Reset(); }

void StorageManager::SetFilePath(const fs::path& path) {
  std::lock_guard lock(mutex_);
  path_ = path.is_absolute() ? path : fs::path();
  if (path_.empty()) return;
  std::error_code ec;
  if (fs::exists(path_, ec) || ec) return;
  // The folder lists the account's mobile number in file names: the user's alone.
  os::CreatePrivateFolder(path_.parent_path());
  Document doc = Load(path_);
  Save(path_, doc);
}

fs::path StorageManager::GetFilePath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

StorageManager::Snapshot StorageManager::Read() const {
  std::lock_guard lock(mutex_);
  Snapshot snapshot;
  Document doc = Load(path_);
  if (doc.state != FileState::kReadable) return snapshot;
  for (auto* child = doc.root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    const tinyxml2::XMLNode* first = child->FirstChild();
    std::optional<std::string> text;
    if (first != nullptr && first->ToText() != nullptr) text = first->Value();
    snapshot.values_.emplace(child->Name(), std::move(text));  // the first of a name wins
  }
  return snapshot;
}

bool StorageManager::Commit(const Batch& batch) {
  std::vector<std::pair<const std::string*, std::string>> stored;
  for (const auto& [key, value] : batch.values_) {
    if (!IsValidKey(key)) continue;
    auto form = StoredForm(key, value);
    if (!form) continue;  // never fall back to storing a secret in the clear
    stored.emplace_back(&key, std::move(*form));
  }
  if (stored.empty()) return false;

  std::lock_guard lock(mutex_);
  Document doc = Load(path_);
  // A setting that is not kept is said in the log, with the first key it concerned.
  const char* first = stored.front().first->c_str();
  if (doc.state == FileState::kNone) {
      os::LogWarning("the setting \"%s\" was not stored: no account's settings file is chosen", first);
      return false;
  }
  if (doc.state == FileState::kUnreadable) {
      os::LogWarning("the setting \"%s\" was not stored: \"%s\" cannot be read", first, path_.c_str());
      return false;
  }
  for (const auto& [key, value] : stored) {
    tinyxml2::XMLElement* element = doc.root->FirstChildElement(key->c_str());
    if (element == nullptr) element = doc.root->InsertNewChildElement(key->c_str());
    element->SetText(value.c_str());
  }
  if (Save(path_, doc)) return true;
  os::LogWarning("the setting \"%s\" was not stored: \"%s\" cannot be written", first, path_.c_str());
  return false;
}

bool StorageManager::GetBool(std::string_view key, bool fallback) { return Read().GetBool(key, fallback); }
int StorageManager::GetInt(std::string_view key, int fallback) { return Read().GetInt(key, fallback); }
float StorageManager::GetFloat(std::string_view key, float fallback) { return Read().GetFloat(key, fallback); }
double StorageManager::GetDouble(std::string_view key, double fallback) { return Read().GetDouble(key, fallback); }
std::string StorageManager::GetString(std::string_view key, std::string_view fallback) {
  return Read().GetString(key, fallback);
}

void StorageManager::SetBool(std::string_view key, bool value) {
  Batch batch;
  batch.SetBool(key, value);
  Commit(batch);
}

void StorageManager::SetInt(std::string_view key, int value) {
  Batch batch;
  batch.SetInt(key, value);
  Commit(batch);
}

void StorageManager::SetFloat(std::string_view key, float value) { SetDouble(key, value); }

void StorageManager::SetDouble(std::string_view key, double value) {
  Batch batch;
  batch.SetDouble(key, value);
  Commit(batch);
}

void StorageManager::SetString(std::string_view key, std::string_view value) {
  Batch batch;
  batch.SetString(key, value);
  Commit(batch);
}

void StorageManager::Remove(std::string_view key) {
  if (!IsValidKey(key)) return;
  std::lock_guard lock(mutex_);
  Document doc = Load(path_);
  if (doc.state != FileState::kReadable) return;
  std::string name(key);
  tinyxml2::XMLElement* element = doc.root->FirstChildElement(name.c_str());
  if (element == nullptr) return;
  doc.root->DeleteChild(element);
  Save(path_, doc);
  Flush();
}
