#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One entered activation code and what the service last said of it.
struct ActivationCodeEntry {
    std::string instancesName;   // the phone(s) the service names for the code
    std::string activationCode;  // exactly as entered: the key
    int activateStatus = -1;     // -1 not sent yet, else the last answer's value
};

// A package of the activation tree: the service's sku and the tier and system it renews.
struct ActivationPackage {
    std::int64_t skuId = 0;
    std::string skuName;
    std::string vipCode;
    std::string deviceVersionCode;
};

// The codes of the activation page: each code once (exact comparison), listed in the
// order in which it was first added.
class ActivationCodes {
public:
    static constexpr std::size_t kMaxCodes = 200;
    static constexpr int kStatusServiceError = 4;

    struct AddResult {
        std::size_t added = 0;
        bool refused = false;  // some new codes did not fit under kMaxCodes
    };
    // Splits the text at line breaks ("\r" and "\n"); empty pieces are dropped, nothing is
    // trimmed, codes already present keep their entry.
    AddResult Add(const std::string& text);
    // The codes not sent yet, in list order.
    std::vector<std::string> Pending() const;
    // Takes the answer's verdicts; a code that was not entered gets an entry that is not
    // listed.
    void Apply(const std::vector<ActivationCodeEntry>& answers);
    // Removes the codes that were activated (status 0).
    void DeleteUsed();
    void Clear();

    const std::vector<std::string>& order() const { return order_; }
    const ActivationCodeEntry* Find(const std::string& code) const;

    // The verdicts of a use or extend reply ("data"."useActivationCodes").
    static std::vector<ActivationCodeEntry> ParseAnswer(const Json::Value& reply);
    // The skin picture of a status, empty for none.
    static std::wstring StatusPicture(int status);

private:
    std::unordered_map<std::string, ActivationCodeEntry> entries_;
    std::vector<std::string> order_;
};
