#include "devservice/screenshot_routes.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "devservice/phone_picture.h"
#include "devservice/static_pictures.h"

namespace devservice {

namespace {

constexpr int kScreenWidth = 72;
constexpr int kScreenHeight = 128;

bool Parse(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder b;
    std::string errors;
    std::istringstream in(text);
    return Json::parseFromStream(b, in, &out, &errors);
}

ScreenshotRoutes::Answer Refused(std::string msg) {
    ScreenshotRoutes::Answer a;
    a.code = 400;
    a.msg = std::move(msg);
    return a;
}

}  // namespace

std::string MakeSolidJpeg(int width, int height, uint32_t argb) {
    return MakeJpeg(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

std::string MakeJpeg(int width, int height, const std::vector<uint32_t>& pixels) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const size_t y = info.next_scanline;
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixels[y * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[x * 3] = static_cast<unsigned char>(argb >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(argb >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(argb);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

void ScreenshotRoutes::SetMode(Mode mode) {
    std::lock_guard l(mu_);
    mode_ = mode;
}

void ScreenshotRoutes::SetScreenSource(ScreenOf screenOf) {
    std::lock_guard l(mu_);
    screenOf_ = std::move(screenOf);
}

int ScreenshotRoutes::pictures_served() const {
    std::lock_guard l(mu_);
    return served_;
}

std::string ScreenshotRoutes::UrlOf(const std::string& taskId, const std::string& base_url) const {
    const auto it = tasks_.find(taskId);
    return base_url + kPicturePrefix + taskId + (it != tasks_.end() && it->second.jpeg ? ".jpg" : ".png");
}

std::optional<ScreenshotRoutes::Answer> ScreenshotRoutes::Handle(const std::string& api_path,
                                                                 const std::string& method, const std::string& body,
                                                                 const std::string& base_url,
                                                                 const PhoneChannel& channelOf) {
    const bool take = api_path == "/admin/app/instance/hsOrBdScreenshot";
    const bool info = api_path == "/admin/app/instance/hsOrBdScreenshot-info";
    if (!take && !info) return std::nullopt;
    if (method != "POST") return Refused("请求方式错误");
    Json::Value request;
    if (!Parse(body, request)) return Refused("参数错误");
    Answer answer;
    answer.data = Json::Value(Json::arrayValue);
    std::lock_guard l(mu_);
    if (take) {
        const Json::Value& codes = request["instanceCodes"];
        if (!request.isObject() || !codes.isArray() || codes.empty() || !request["quality"].isInt()) {
            return Refused("参数错误");
        }
        for (const Json::Value& code : codes) {
            if (!code.isString()) return Refused("参数错误");
            const auto channel = channelOf(code.asString());
            if (!channel) return Refused("设备不存在");
            const std::string taskId = "T" + std::to_string(next_task_++);
            tasks_[taskId] = Task{code.asString(), *channel == "huoshan"};
            Json::Value item(Json::objectValue);
            item["instanceCode"] = code.asString();
            item["taskId"] = taskId;
            item["url"] = mode_ == Mode::kAtOnce || mode_ == Mode::kMissingPicture ? UrlOf(taskId, base_url) : "";
            answer.data.append(item);
        }
        return answer;
    }
    if (!request.isArray()) return Refused("参数错误");
    for (const Json::Value& asked : request) {
        if (!asked.isObject() || !asked["instanceCode"].isString() || !asked["taskId"].isString()) {
            return Refused("参数错误");
        }
        const auto task = tasks_.find(asked["taskId"].asString());
        if (task == tasks_.end() || task->second.instanceCode != asked["instanceCode"].asString()) continue;
        Json::Value item(Json::objectValue);
        item["instanceCode"] = task->second.instanceCode;
        item["taskId"] = task->first;
        item["taskStatus"] = mode_ == Mode::kNever ? 1 : 2;
        item["url"] = mode_ == Mode::kNever ? "" : UrlOf(task->first, base_url);
        answer.data.append(item);
    }
    return answer;
}

std::optional<std::pair<std::string, std::string>> ScreenshotRoutes::Picture(const std::string& path) {
    if (path.rfind(kPicturePrefix, 0) != 0) return std::nullopt;
    const std::string name = path.substr(std::string(kPicturePrefix).size());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    Task found;
    ScreenOf screenOf;
    {
        std::lock_guard l(mu_);
        const auto task = tasks_.find(name.substr(0, dot));
        if (mode_ == Mode::kMissingPicture || task == tasks_.end()) return std::nullopt;
        if (name.substr(dot) != (task->second.jpeg ? ".jpg" : ".png")) return std::nullopt;
        ++served_;
        found = task->second;
        screenOf = screenOf_;
    }
    // A phone the service does not emulate shows a screen drawn as the emulated phone's is,
    // with its own instance number.
    auto drawn = [&] {
        PhoneScreen screen;
        screen.instance = found.instanceCode;
        screen.video.width = kScreenWidth;
        screen.video.height = kScreenHeight;
        phone::Picture picture;
        phone::RenderScreen(screen, 0, picture);
        return phone::ToArgb(picture);
    };
    if (found.jpeg) return std::make_pair(MakeJpeg(kScreenWidth, kScreenHeight, drawn()), "image/jpeg");
    // Rendered outside the lock: a full screen takes a while.
    if (screenOf) {
        if (auto png = screenOf(found.instanceCode)) return std::make_pair(std::move(*png), "image/png");
    }
    return std::make_pair(MakePng(kScreenWidth, kScreenHeight, drawn()), "image/png");
}

}  // namespace devservice
