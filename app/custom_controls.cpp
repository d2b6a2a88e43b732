#include "custom_controls.h"

#include "pad/video_view.h"
#include "ui_ext/http_image.h"

ui::Control* CreateCustomControl(const std::wstring& class_name) {
    if (class_name == L"HttpImage") return new ui::HttpImage();
    if (class_name == L"DuiVideoView") return new ui::DuiVideoView();
    if (class_name == L"DuiVideoViewEx") return new ui::DuiVideoViewEx();
    return nullptr;
}
