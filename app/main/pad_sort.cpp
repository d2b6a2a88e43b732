#include "main/pad_sort.h"

#include <algorithm>

namespace {

bool DefaultBefore(const PadInfo& a, const PadInfo& b) {
    if (a.strSort == b.strSort) return a.nameNumber < b.nameNumber;
    if (a.strSort.size() > 1 && b.strSort.size() > 1) return b.instanceName < a.instanceName;
    return b.strSort < a.strSort;
}

}  // namespace

bool ComparePads(int mode, const PadInfo& a, const PadInfo& b) {
    switch (mode) {
        case kSortDeviceName:
            if (a.strSort == b.strSort) return a.nameNumber < b.nameNumber;
            return a.instanceName < b.instanceName;
        case kSortNumber:
            return a.nameNumber < b.nameNumber;
        case kSortPrefixNumber:
            return a.namePrefixNumber < b.namePrefixNumber;
        case kSortRemainTime:
            return a.expireSeconds < b.expireSeconds;
        case kSortStatus:
            return a.displayState < b.displayState;
        default:
            return DefaultBefore(a, b);
    }
}

void SortPadCodes(int mode, std::vector<std::string>& codes,
                  const std::unordered_map<std::string, std::shared_ptr<PadInfo>>& pads) {
    static const PadInfo kEmpty;
    std::vector<const PadInfo*> records;
    records.reserve(codes.size());
    for (const std::string& code : codes) {
        const auto found = pads.find(code);
        records.push_back(found != pads.end() && found->second ? found->second.get() : &kEmpty);
    }
    // Bottom-up merge of index runs: from the right run only when it strictly goes first,
    // so equal records keep their order; every step moves one index, so any answers end.
    const std::size_t n = codes.size();
    std::vector<std::size_t> order(n), merged(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t left = lo, right = mid, out = lo;
            while (left < mid && right < hi) {
                merged[out++] =
                    ComparePads(mode, *records[order[right]], *records[order[left]]) ? order[right++] : order[left++];
            }
            while (left < mid) merged[out++] = order[left++];
            while (right < hi) merged[out++] = order[right++];
        }
        order.swap(merged);
    }
    std::vector<std::string> sorted;
    sorted.reserve(n);
    for (const std::size_t index : order) sorted.push_back(std::move(codes[index]));
    codes.swap(sorted);
}
