#include "shop/price.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

bool FullReductionActive = false;

double ApplyFullReduction(double total) {
    if (!(total > 0)) return total;
    // Rounded to cents first, so a sum like 69.99999 that shows as 70.00 is reduced as 70.
    const double cents = std::round(total * 100.0);
    if (cents >= 4294967295.0 * 100.0) return total;
    const auto v = static_cast<std::uint32_t>(cents / 100.0);
    if (v >= 70) total -= static_cast<double>(v / 70) * 20.0;
    if (v % 70 >= 40) total -= 10.0;
    return total;
}

double ComputeTotal(int purchaseKind, int count, const PackageInfo& package, int phones, bool fullReduction) {
    double total = 0;
    if (purchaseKind != kPurchaseNew) {
        const auto units = static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(phones);
        if (package.promotionType == 1 && units > 1) {
            total = static_cast<double>(units - 1) * package.originPrice + package.salePrice;
        } else {
            total = count * package.salePrice * phones;
        }
    } else if (package.promotionType == 1 && count > 1) {
        total = (count - 1) * package.originPrice + package.salePrice;
    } else {
        total = count * package.salePrice;
    }
    if (package.promotionType != 97 && fullReduction) total = ApplyFullReduction(total);
    return total;
}

int MinimumCount(int purchaseKind, const PackageInfo& package, int phones) {
    if (purchaseKind != kPurchaseNew) {
        if (phones != 0 && package.minCount >= phones && package.minCount > 1) {
            return (package.minCount + phones - 1) / phones;
        }
        return 1;
    }
    return package.minCount >= 1 ? package.minCount : 0;
}

int ParseCount(const std::wstring& text) {
    if (text.empty()) return 1;
    long long value = 0;
    bool digits = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        if (value < 1000) value = value * 10 + (text[i] - L'0');
    }
    if (!digits || negative || value <= 0) return 1;
    return value > 99 ? 99 : static_cast<int>(value);
}

std::wstring PriceText(const wchar_t* format, double amount) {
    wchar_t text[96];
    std::swprintf(text, 96, format, amount);
    return text;
}
