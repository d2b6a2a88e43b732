#include <benchmark/benchmark.h>
#include <httplib.h>
#include <json/json.h>

#include <sstream>

#include "core/model/user_data.h"
#include "devservice/service.h"
#include "main/instance_list.h"

namespace {

// The phone-list reply of the demo account with `extra` generated phones, as the stand-in
// sends it.
Json::Value DemoList(int extra) {
    devservice::Options options;
    options.accounts.demo_phones = extra;
    devservice::Service service(options);
    if (!service.Start()) return {};
    httplib::Client client("127.0.0.1", service.port());
    httplib::Headers headers = {{"Authorization", service.accounts().IssueToken("13800138000")},
                                {"appVersion", "1.0.89"}, {"appSource", "1"}, {"channelCode", "sk"},
                                {"appDeviceId", "bench"}};
    auto res = client.Get("/api/app/instance/list", headers);
    Json::Value reply;
    if (!res) return reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(res->body);
    Json::parseFromStream(builder, in, &reply, &errors);
    return reply;
}

// Net-thread half: the reply's entries.
void BM_ParseInstanceList(benchmark::State& state) {
    const Json::Value reply = DemoList(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseInstanceList(reply));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reply["data"].size()));
}
BENCHMARK(BM_ParseInstanceList)->Arg(100)->Arg(1000)->Arg(5000);

// UI-thread half, run while the net thread waits: a refresh whose phones are all known.
void BM_ApplyInstanceList(benchmark::State& state) {
    const auto entries = ParseInstanceList(DemoList(static_cast<int>(state.range(0))));
    if (!entries) {
        state.SkipWithError("no list");
        return;
    }
    UserData store;
    ApplyInstanceList(store, *entries, 1);
    for (auto _ : state) benchmark::DoNotOptimize(ApplyInstanceList(store, *entries, 2));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries->size()));
}
BENCHMARK(BM_ApplyInstanceList)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
