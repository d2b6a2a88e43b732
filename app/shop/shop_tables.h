#pragma once

#include <array>
#include <string>
#include <string_view>

// Built-in texts of the purchase page.

struct GeneralTier {
    const char* code;
    const wchar_t* name;
};
// The four general tiers in the order their tiles are shown.
const std::array<GeneralTier, 4>& GeneralTierTable();

// Three taglines of a general tier; null for another code.
const std::array<const wchar_t*, 3>* TierTips(std::string_view code);

// What a system-version card says of a tier's system.
struct SystemFeatures {
    std::wstring android;          // label_android
    std::wstring cpu;              // label_cpu
    std::wstring memory;           // label_memory
    std::wstring storage;          // label_powerful
    bool keepLayoutTexts = false;  // memory and storage keep the layout's texts
    bool showMachine = false;      // box_machine shown
};
SystemFeatures SystemFeatureTable(std::string_view tier, std::string_view version);
