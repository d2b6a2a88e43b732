#include "shop/activation_codes.h"

#include <algorithm>

ActivationCodes::AddResult ActivationCodes::Add(const std::string& text) {
    AddResult result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || entries_.count(piece)) continue;
        if (order_.size() >= kMaxCodes) {
            result.refused = true;
            continue;
        }
        entries_[piece] = ActivationCodeEntry{"", piece, -1};
        order_.push_back(std::move(piece));
        ++result.added;
    }
    return result;
}

std::vector<std::string> ActivationCodes::Pending() const {
    std::vector<std::string> codes;
    for (const std::string& code : order_) {
        auto it = entries_.find(code);
        if (it != entries_.end() && it->second.activateStatus == -1) codes.push_back(code);
    }
    return codes;
}

void ActivationCodes::Apply(const std::vector<ActivationCodeEntry>& answers) {
    for (const ActivationCodeEntry& answer : answers) {
        ActivationCodeEntry& entry = entries_[answer.activationCode];
        entry.activationCode = answer.activationCode;
        entry.instancesName = answer.instancesName;
        entry.activateStatus = answer.activateStatus;
    }
}

void ActivationCodes::DeleteUsed() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.activateStatus != 0) {
            ++it;
            continue;
        }
        auto listed = std::find(order_.begin(), order_.end(), it->first);
        if (listed != order_.end()) order_.erase(listed);
        it = entries_.erase(it);
    }
}

void ActivationCodes::Clear() {
    entries_.clear();
    order_.clear();
}

const ActivationCodeEntry* ActivationCodes::Find(const std::string& code) const {
    auto it = entries_.find(code);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<ActivationCodeEntry> ActivationCodes::ParseAnswer(const Json::Value& reply) {
    std::vector<ActivationCodeEntry> out;
    if (!reply.isObject() || !reply["data"].isObject()) return out;
    const Json::Value& list = reply["data"]["useActivationCodes"];
    if (!list.isArray()) return out;
    for (const Json::Value& e : list) {
        if (!e.isObject()) continue;
        ActivationCodeEntry entry;
        entry.activationCode = e["activationCode"].isString() ? e["activationCode"].asString() : std::string();
        entry.instancesName = e["instancesName"].isString() ? e["instancesName"].asString() : std::string();
        // A verdict that is missing or not an integer is no success: it reads as the
        // service's error, so the code is neither shown as activated nor deleted as used.
        entry.activateStatus = e["activateStatus"].isInt() ? e["activateStatus"].asInt() : kStatusServiceError;
        out.push_back(std::move(entry));
    }
    return out;
}

std::wstring ActivationCodes::StatusPicture(int status) {
    switch (status) {
        case 0:
            return L"active/active_success.png";
        case 1:
            return L"active/active_expire.png";
        case 2:
            return L"active/active_used.png";
        case 3:
            return L"active/active_not_exist.png";
        case 4:
            return L"active/active_exception.png";
        case 5:
            return L"active/active_not_match.png";
        case 6:
            return L"active/active_only_one.png";
        case 7:
            return L"active/active_device_shortage.png";
        case 10:
            return L"active/active_timeout.png";
        default:
            return {};
    }
}
