#include "pad/pad_error_text.h"

std::wstring SessionErrorText(int code) {
    switch (code) {
        case 0x30005:
        case 60309009:
            return L"云手机被其他客户端控制，若非本人操作，请及时联系客服";
        case 0x30006:
        case 60309014:
            return L"云手机长时间未操作，现已托管到云端";
        case 0x30012:
        case 60309012:
            return L"云手机已到期，请尽快续费";
        case 0x30026:
        case 60309013:
            return L"云手机被其它客户端控制，请稍候再重新连接！";
        default:
            return L"云手机网络发生故障(" + std::to_wstring(code) + L")，请重新连接";
    }
}
