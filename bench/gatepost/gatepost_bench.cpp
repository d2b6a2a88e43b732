#include <benchmark/benchmark.h>

#include "answers.h"
#include "bodies.h"
#include "parsers.h"
#include "signing.h"

namespace gatepost {
namespace {

// What one phone-connect request costs before it is queued: ticket, body, signature.
void BM_BuildSignedPhoneConnect(benchmark::State& state) {
    for (auto _ : state) {
        int64_t ts = 1700000000123;
        std::string ticket = ClientTicket("10086", "1.7.0", ts);
        std::string body = BuildPhoneConnectBody({"10086", "ins-001", ticket, ""});
        std::vector<std::string> headers;
        benchmark::DoNotOptimize(SignedHeaders("ak", "sk-secret", ts, body, headers));
    }
}
BENCHMARK(BM_BuildSignedPhoneConnect);

void BM_ParsePhoneConnect(benchmark::State& state) {
    for (auto _ : state) {
        PhoneConnectRsp rsp;
        benchmark::DoNotOptimize(ParsePhoneConnectRsp(rsp, answers::kPhoneConnect));
    }
}
BENCHMARK(BM_ParsePhoneConnect);

void BM_ParseGroupControl(benchmark::State& state) {
    for (auto _ : state) {
        PhoneGroupControlConnectRsp rsp;
        benchmark::DoNotOptimize(ParsePhoneGroupControlConnectRsp(rsp, answers::kGroupControl));
    }
}
BENCHMARK(BM_ParseGroupControl);

}  // namespace
}  // namespace gatepost
