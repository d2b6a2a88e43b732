#include "ui/resource/image_info.h"

#include <cstdint>

#include "ui/core/attribute_parse.h"

namespace ui {

namespace {

uint32_t Be32(std::string_view b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint32_t(uint8_t(b[at + 3]));
}
uint16_t Be16(std::string_view b, size_t at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }
uint16_t Le16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
int32_t Le32(std::string_view b, size_t at) {
    return int32_t(uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
                   (uint32_t(uint8_t(b[at + 3])) << 24));
}

std::optional<UiSize> JpegSize(std::string_view b) {
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (uint8_t(b[i]) != 0xFF) return std::nullopt;
        uint8_t marker = uint8_t(b[i + 1]);
        if (marker == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        uint16_t len = Be16(b, i + 2);
        if (len < 2) return std::nullopt;
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > b.size()) return std::nullopt;
            return UiSize{double(Be16(b, i + 7)), double(Be16(b, i + 5))};
        }
        i += 2 + len;
    }
    return std::nullopt;
}

}  // namespace

bool IsHttpImagePath(std::wstring_view path) { return StartsWithNoCase(path, L"http"); }

ImageAttribute ImageAttribute::Parse(std::wstring_view text) {
    ImageAttribute image;
    std::wstring trimmed = TrimBlanks(text);
    if (trimmed.find(L'=') == std::wstring::npos) {
        image.file = trimmed;
        return image;
    }
    for (const auto& [name, value] : ParseAttributeList(trimmed)) {
        if (name == L"file" || name == L"res") image.file = value;
        else if (name == L"source") image.source = ParseRect(value).value_or(image.source);
        else if (name == L"dest") image.dest = ParseRect(value).value_or(image.dest);
        else if (name == L"corner") image.corner = ParseRect(value).value_or(image.corner);
        else if (name == L"fade") image.fade = ParseInt(value).value_or(image.fade);
        else if (name == L"xtiled") image.xtiled = ParseBool(value).value_or(image.xtiled);
        else if (name == L"ytiled") image.ytiled = ParseBool(value).value_or(image.ytiled);
    }
    return image;
}

std::optional<UiSize> ReadImageSize(std::string_view b) {
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
        return UiSize{double(Be32(b, 16)), double(Be32(b, 20))};
    }
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
        return UiSize{double(Le16(b, 6)), double(Le16(b, 8))};
    }
    if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) return JpegSize(b);
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        int32_t w = Le32(b, 18), h = Le32(b, 22);
        if (w <= 0 || h == 0) return std::nullopt;
        return UiSize{double(w), double(h < 0 ? -double(h) : double(h))};
    }
    return std::nullopt;
}

}  // namespace ui
