#include "core/net/json_parse.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

bool ParseJson(std::string_view text, Json::Value& root) {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["failIfExtra"] = true;
        b["collectComments"] = false;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) root = Json::Value();
    return ok;
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}
