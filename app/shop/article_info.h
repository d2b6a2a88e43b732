#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One article as the service lists it, shared by the window's list and its row.
struct ArticleInfo {
    std::int64_t id = 0;
    std::string title;
    std::string coverUrl;
    std::string createTime;  // local time, "%d-%d-%d %d:%d:%d"
    std::string createBy;
    int type = 0;  // 0 all, 1 activities and notices, 2 tutorials, 3 game guides
    std::string url;
    bool read = false;
};

using ArticleList = std::vector<std::shared_ptr<ArticleInfo>>;

// Articles younger than this can be unread; older ones count as read.
inline constexpr std::int64_t kRecentArticleSeconds = 1296000;

// Whether an article written at `createTime` is recent at `now` (seconds since the epoch):
// less than 15 days old. A time that cannot be read gives no age and is not recent.
bool IsRecentArticle(std::string_view createTime, std::int64_t now);

// The per-user setting that marks an article read ("notice_read_<id>").
std::string ArticleReadKey(std::int64_t id);

// The articles of a list reply's "data"."rows", in order, none marked read yet.
ArticleList ParseArticleList(const Json::Value& reply);

// The list request of one article type: the first page of `pageSize`.
std::string ArticleListBody(int type, int pageSize);
