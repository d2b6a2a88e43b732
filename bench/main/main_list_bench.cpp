#include <benchmark/benchmark.h>
#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "core/model/user_data.h"
#include "devservice/service.h"
#include "main/instance_list.h"
#include "main/pad_sort.h"
#include "main/phone_filter.h"
#include "main/preview_page.h"

namespace {

// The demo account's phone list with `extra` generated phones, as the stand-in sends it.
std::string DemoListBody(int extra) {
    devservice::Options options;
    options.accounts.demo_phones = extra;
    devservice::Service service(options);
    if (!service.Start()) return {};
    httplib::Client client("127.0.0.1", service.port());
    httplib::Headers headers = {{"Authorization", service.accounts().IssueToken("13800138000")},
                                {"appVersion", "1.0.89"},
                                {"appSource", "1"},
                                {"channelCode", "sk"},
                                {"appDeviceId", "bench"}};
    auto res = client.Get("/api/app/instance/list", headers);
    return res ? res->body : std::string();
}

Json::Value Parse(const std::string& body) {
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(body);
    Json::parseFromStream(builder, in, &reply, &errors);
    return reply;
}

// The bare JSON parse of the reply, as a floor for the refresh below.
void BM_BareJsonParse(benchmark::State& state) {
    const std::string body = DemoListBody(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Parse(body));
}
BENCHMARK(BM_BareJsonParse)->Arg(90);

// One refresh of the list's data side: parse, entries, records, the search showing every
// phone, the tick recount and the plan of the first page (12 tiles).
void BM_ListRefresh(benchmark::State& state) {
    const std::string body = DemoListBody(static_cast<int>(state.range(0)));
    UserData store;
    for (auto _ : state) {
        const auto entries = ParseInstanceList(Parse(body));
        ApplyInstanceList(store, *entries, 1);
        ApplySearch(store, SearchFilter{});
        const auto counts = RecountTicks(store, nullptr);
        const PageLayout layout = ComputePageLayout(1000, 560, PreviewTileSize(0, 0), counts->displayed, 0);
        std::vector<PageCandidate> candidates(store.orderedCodes.size());
        for (int i = 0; i < layout.perPage && i < static_cast<int>(candidates.size()); ++i) candidates[i].onPage = true;
        benchmark::DoNotOptimize(PlanPageWork(candidates, layout.perPage, false));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(store.orderedCodes.size()));
}
BENCHMARK(BM_ListRefresh)->Arg(90);

// Records with names "phone<n>x" in a shuffled order, their keys derived as the list does.
struct Records {
    std::unordered_map<std::string, std::shared_ptr<PadInfo>> pads;
    std::vector<std::string> codes;
};

Records MakeRecords(int count) {
    Records r;
    std::mt19937 engine(7);
    for (int i = 0; i < count; ++i) {
        auto pad = std::make_shared<PadInfo>();
        pad->instanceCode = "C" + std::to_string(i);
        pad->instanceName = "phone" + std::to_string(engine() % 1000) + (i % 3 ? "x" : "");
        pad->strSort = std::to_string(engine() % 50);
        pad->expireSeconds = static_cast<std::int64_t>(engine() % 400000);
        pad->maintenanceStatus = static_cast<int>(engine() % 8 == 0);
        pad->UpdateDerivedState();
        r.pads[pad->instanceCode] = pad;
        r.codes.push_back(pad->instanceCode);
    }
    return r;
}

// The list's own merge sort, per mode (0 to 5).
void BM_SortPadCodes(benchmark::State& state) {
    const Records r = MakeRecords(static_cast<int>(state.range(1)));
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> codes = r.codes;
        SortPadCodes(mode, codes, r.pads);
        benchmark::DoNotOptimize(codes.data());
    }
}
BENCHMARK(BM_SortPadCodes)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {100, 10000}});

// std::stable_sort on the same keys (modes 1 to 5: mode 0 is no strict ordering, which
// std::stable_sort does not allow).
void BM_StdStableSort(benchmark::State& state) {
    const Records r = MakeRecords(static_cast<int>(state.range(1)));
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> codes = r.codes;
        std::stable_sort(codes.begin(), codes.end(), [&](const std::string& a, const std::string& b) {
            return ComparePads(mode, *r.pads.at(a), *r.pads.at(b));
        });
        benchmark::DoNotOptimize(codes.data());
    }
}
BENCHMARK(BM_StdStableSort)->ArgsProduct({{1, 2, 3, 4, 5}, {100, 10000}});

}  // namespace
