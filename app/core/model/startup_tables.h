#pragma once

#include <array>
#include <string_view>

// Names every window class reports as its window class name; the window registry finds
// or creates windows by them. Each constant is spelled like its class.
namespace window_class {
inline constexpr wchar_t AccountSwitchForm[] = L"AccountSwitchForm";
inline constexpr wchar_t ArticleForm[] = L"ArticleForm";
inline constexpr wchar_t AuthForm[] = L"AuthForm";
inline constexpr wchar_t BatchStartForm[] = L"BatchStartForm";
inline constexpr wchar_t BoardForm[] = L"BoardForm";
inline constexpr wchar_t ChatForm[] = L"ChatForm";
inline constexpr wchar_t CountDownForm[] = L"CountDownForm";
inline constexpr wchar_t EnvelopeForm[] = L"EnvelopeForm";
inline constexpr wchar_t ForgotForm[] = L"ForgotForm";
inline constexpr wchar_t GroupBuyingCountDownForm[] = L"GroupBuyingCountDownForm";
inline constexpr wchar_t GroupForm[] = L"GroupForm";
inline constexpr wchar_t GroupRenewForm[] = L"GroupRenewForm";
inline constexpr wchar_t InfoForm[] = L"InfoForm";
inline constexpr wchar_t InviteForm[] = L"InviteForm";
inline constexpr wchar_t LoginForm[] = L"LoginForm";
inline constexpr wchar_t MainForm[] = L"MainForm";
inline constexpr wchar_t MessageForm[] = L"MessageForm";
inline constexpr wchar_t NewYearGroupBuyingCountDownForm[] = L"NewYearGroupBuyingCountDownForm";
inline constexpr wchar_t NoticeForm[] = L"NoticeForm";
inline constexpr wchar_t oneKeyNewPadForm[] = L"oneKeyNewPadForm";
inline constexpr wchar_t PadForm[] = L"PadForm";
inline constexpr wchar_t RenameForm[] = L"RenameForm";
inline constexpr wchar_t SeckillForm[] = L"SeckillForm";
inline constexpr wchar_t SettingForm[] = L"SettingForm";
inline constexpr wchar_t SignForm[] = L"SignForm";
inline constexpr wchar_t TransferForm[] = L"TransferForm";
inline constexpr wchar_t UpdateForm[] = L"UpdateForm";
inline constexpr wchar_t UploadForm[] = L"UploadForm";
inline constexpr wchar_t VerifyForm[] = L"VerifyForm";
inline constexpr wchar_t VerifyFormEx[] = L"VerifyFormEx";

// Every name above, in alphabetical order (case-insensitive).
const std::array<std::wstring_view, 30>& All();
}  // namespace window_class

// The names of the stream quality levels 1 to 5, indexed by level - 1.
inline constexpr std::array<std::wstring_view, 5> kQualityLevelNames = {L"超清", L"高清", L"标清", L"流畅",
                                                                         L"极速"};
// The weekday names, Monday first.
inline constexpr std::array<std::wstring_view, 7> kWeekdayNames = {L"周一", L"周二", L"周三", L"周四",
                                                                   L"周五", L"周六", L"周日"};

// The name of quality level 1 to 5; empty for any other level.
std::wstring_view QualityLevelName(int level);
