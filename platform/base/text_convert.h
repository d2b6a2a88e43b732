#pragma once

#include <string>
#include <string_view>

// Conversions between the three text forms of the client: UTF-8 (service texts and
// records), wide strings (window texts, paths, language entries) and GBK (code page 936,
// what some outside tools print). Invalid input never throws: a malformed sequence
// becomes U+FFFD (wide/UTF-8) or '?' (GBK).

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
