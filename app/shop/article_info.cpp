#include "shop/article_info.h"

#include <json/json.h>

#include "core/net/json_parse.h"
#include "core/util/util_time.h"
#include "core/net/json_fields.h"

bool IsRecentArticle(std::string_view createTime, std::int64_t now) {
    const auto written = ParseDateTime(createTime);
    return written && now - *written < kRecentArticleSeconds;
}

std::string ArticleReadKey(std::int64_t id) { return "notice_read_" + std::to_string(id); }

ArticleList ParseArticleList(const Json::Value& reply) {
    ArticleList list;
    const Json::Value& data = JsonMember(reply, "data");
    const Json::Value& rows = data.isObject() ? data["rows"] : Json::Value::nullSingleton();
    for (Json::ArrayIndex i = 0; rows.isArray() && i < rows.size(); ++i) {
        if (!rows[i].isObject()) continue;
        auto a = std::make_shared<ArticleInfo>();
        a->id = JsonInt64(rows[i], "id");
        a->title = JsonText(rows[i], "title");
        a->coverUrl = JsonText(rows[i], "coverUrl");
        a->createTime = JsonText(rows[i], "createTime");
        a->createBy = JsonText(rows[i], "createBy");
        a->type = JsonInt(rows[i], "type");
        a->url = JsonText(rows[i], "url");
        list.push_back(std::move(a));
    }
    return list;
}

std::string ArticleListBody(int type, int pageSize) {
    Json::Value body(Json::objectValue);
    body["pageNum"] = 1;
    body["pageSize"] = pageSize;
    body["type"] = type;
    body["keyWord"] = "";
    return CompactJson(body);
}
