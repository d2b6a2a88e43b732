#include "custom_controls.h"

#include "ui_ext/http_image.h"

ui::Control* CreateCustomControl(const std::wstring& class_name) {
    if (class_name == L"HttpImage") return new ui::HttpImage();
    return nullptr;
}
