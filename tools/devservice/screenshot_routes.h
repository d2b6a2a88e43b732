#pragma once

#include <json/json.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devservice {

// The phone screenshot service: POST /admin/app/instance/hsOrBdScreenshot takes
// {"instanceCodes": [code], "quality": q, ("pictureQuality": 100)} and answers "data" as
// [{"instanceCode", "taskId", "url"}]; POST /admin/app/instance/hsOrBdScreenshot-info takes
// [{"instanceCode", "taskId"}] and answers [{"instanceCode", "taskId", "taskStatus", "url"}].
// The picture (GET /devservice/screenshot/<task>.png, or .jpg for a "huoshan" phone) is the
// phone's current screen where the screen source has one (the emulated phones), else a drawn
// one: PNG, or JPEG for those phones.
class ScreenshotRoutes {
public:
    enum class Mode {
        kAtOnce,          // the first answer holds the address
        kAfterInfo,       // only the info answer does
        kNever,           // neither does
        kMissingPicture,  // the address answers 404
    };
    struct Answer {
        int status = 200;
        int code = 200;
        std::string msg = "操作成功";
        Json::Value data;
    };
    // The supplier code of a phone the caller holds, or nothing.
    using PhoneChannel = std::function<std::optional<std::string>(const std::string& instanceCode)>;

    // The PNG of a phone's current screen, or nothing for a phone that has none.
    using ScreenOf = std::function<std::optional<std::string>(const std::string& instanceCode)>;

    void SetMode(Mode mode);
    void SetScreenSource(ScreenOf screenOf);
    // The bodies of the picture requests served so far.
    int pictures_served() const;

    // An answer for the two API paths, nothing for any other.
    std::optional<Answer> Handle(const std::string& api_path, const std::string& method, const std::string& body,
                                 const std::string& base_url, const PhoneChannel& channelOf);
    // The picture and its content type for GET /devservice/screenshot/..., nothing for a
    // path it did not hand out (or in kMissingPicture mode).
    std::optional<std::pair<std::string, std::string>> Picture(const std::string& path);

    static constexpr const char* kPicturePrefix = "/devservice/screenshot/";

private:
    struct Task {
        std::string instanceCode;
        bool jpeg = false;
    };
    std::string UrlOf(const std::string& taskId, const std::string& base_url) const;

    mutable std::mutex mu_;
    Mode mode_ = Mode::kAtOnce;
    std::map<std::string, Task> tasks_;  // by task id
    int next_task_ = 1;
    int served_ = 0;
    ScreenOf screenOf_;
};

// A JPEG of width x height pixels of one colour (0xAARRGGBB).
std::string MakeSolidJpeg(int width, int height, uint32_t argb);
// A JPEG of width x height pixels (0xAARRGGBB, row by row; alpha is dropped).
std::string MakeJpeg(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace devservice
