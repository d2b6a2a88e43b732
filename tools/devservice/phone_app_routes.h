#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "devservice/accounts.h"

namespace devservice {

// The routes that act on the apps and files of an account's phones: the app lists with
// their asynchronous listing tasks, starting, stopping and uninstalling apps, files pushed
// to phones with their history, the known-file check by MD5 and the phone-model list. Every phone named must belong to the signed-in account.
// Thread-safe: requests arrive on the HTTP server's worker threads.
class PhoneAppRoutes {
public:
    // The signed-in account of a token: its id and its phones (instance code -> name);
    // nothing when the token is not valid.
    struct Owner {
        std::int64_t accountId = 0;
        std::map<std::string, std::string> phones;
    };
    using OwnerOfToken = std::function<std::optional<Owner>(const std::string& token)>;
    // The address of a stored object whose bytes have this MD5; empty when none.
    using StoredUrlOfMd5 = std::function<std::string(const std::string& md5)>;
    // The MD5 of the stored object at this address; nothing when no such object.
    using Md5OfStoredUrl = std::function<std::optional<std::string>(const std::string& url)>;

    PhoneAppRoutes(OwnerOfToken owners, StoredUrlOfMd5 urlOfMd5, Md5OfStoredUrl md5OfUrl);

    static bool Serves(const std::string& api_path);
    // `params`: the query parameters of a GET.
    ApiAnswer Handle(const std::string& api_path, const std::string& method, const std::string& token,
                     const std::map<std::string, std::string>& params, const std::string& body);

    // From now on listing this phone's apps answers with a task id (the demo phone
    // HW-DEV-0010 does so from the start, with one "not finished"), and the task answers
    // "not finished" (10002) `notReadyPolls` times before it gives the list; a negative
    // count lists it directly again.
    void ListThroughTask(const std::string& instanceCode, int notReadyPolls);
    struct App {
        std::string appId;
        std::string packageName;
        std::string appName;
        bool running = false;
    };
    // The apps of a phone as the service holds them now; replacing them.
    std::vector<App> Apps(const std::string& instanceCode);
    void SetApps(const std::string& instanceCode, std::vector<App> apps);

private:
    struct FileRow {
        std::int64_t id = 0;
        std::int64_t accountId = 0;
        std::string instanceCode;
        std::string instanceName;
        std::int64_t taskId = 0;
        std::string fileName;
        int status = 0;
        bool listed = false;  // a listed row that is still being handled is done by the next listing
        std::string createTime;
    };
    struct ListingTask {
        std::string instanceCode;
        int notReady = 0;
    };

    std::vector<App>& AppsLocked(const std::string& instanceCode);
    Json::Value AppArray(const std::string& instanceCode);
    ApiAnswer ListApps(const Owner& owner, const std::map<std::string, std::string>& params);
    ApiAnswer PollListing(const std::map<std::string, std::string>& params);
    ApiAnswer AppCommand(const Owner& owner, const std::string& api_path, const std::string& body);
    ApiAnswer FileMd5(const std::string& body);
    ApiAnswer RegisterFile(const Owner& owner, const std::string& body);
    ApiAnswer FileList(const Owner& owner, const std::string& body);
    static ApiAnswer ModelList();

    const OwnerOfToken owners_;
    const StoredUrlOfMd5 urlOfMd5_;
    const Md5OfStoredUrl md5OfUrl_;

    std::mutex mu_;
    std::map<std::string, std::vector<App>> apps_;  // by instance code, made on first use
    std::map<std::string, int> listThroughTask_;    // instance code -> polls answered "not finished"
    std::map<std::string, ListingTask> listings_;   // by task id
    std::vector<FileRow> files_;
    std::int64_t nextId_ = 1;
};

}  // namespace devservice
