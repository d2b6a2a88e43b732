#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the windows: URL coding, case-insensitive search,
// number reading, splitting and the random GUID-like text.

// Encodes a whole query tail: a blank becomes "+", letters, digits and
// "!#$&'()*+,-./:;=?@_~" stay, so "&", "=" and "/" keep their roles; every other byte
// becomes "%XX" (upper-case hex).
std::string UrlEncode(std::string_view text);

// UrlEncode for one name or value of a query: the same bytes, but "&", "=", "#", "+" and
// "?" are escaped too, so an outside value can never add parameters; a blank still
// becomes "+".
std::string UrlEncodeValue(std::string_view text);

// Encodes one value that goes into a query: only the unreserved characters of
// RFC 3986 (letters, digits, "-._~") stay; everything else, the blank included, becomes
// "%XX". Use this for outside values, so they can never add parameters of their own.
std::string UrlEncodeComponent(std::string_view text);

// "+" becomes a blank and "%XX" one byte (either case). A "%" that is not followed by
// two hex digits, at the end of the text too, stays as it is.
std::string UrlDecode(std::string_view text);

// The decoded file name of a UTF-8 URL: the part after its last "/"; empty when the URL
// is empty or holds no "/".
std::wstring FileNameFromUrl(std::string_view url);

// Position of the first occurrence of needle in text, where only a-z and A-Z fold;
// 0 for an empty needle, npos when not found.
size_t StrIStr(std::string_view text, std::string_view needle);
size_t WcsIStr(std::wstring_view text, std::wstring_view needle);

// All decimal digits of the text read as one number, every other character skipped
// ("a1-2b3" gives 123); 0 without digits, UINT64_MAX when the number does not fit.
std::uint64_t DigitsToUInt64(std::string_view text);

// The first run of decimal digits, negative when a "-" stands directly before it; 0
// without digits. A run that does not fit is clamped to INT32_MIN / INT32_MAX.
std::int32_t ParseFirstInt(std::string_view text);

// Clears pieces; false when text or separators is empty. Otherwise cuts text at every
// character of separators, keeps the non-empty pieces in order and returns true.
bool SplitString(std::string_view text, std::string_view separators, std::vector<std::string>& pieces);

// The part of text after the last character that belongs to set; empty when none does
// (with "." a file's extension, with "/\\" a file name).
std::string GetSuffixAfter(std::string_view text, std::string_view set);

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" of random upper-case hex digits.
std::string RandomGuidText();
