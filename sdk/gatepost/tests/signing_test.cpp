#include "signing.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

#include "bodies.h"
#include "gatepost/encryption.h"

namespace gatepost {
namespace {

constexpr int64_t kTimestamp = 1700000000123;

// The phone-connect body of user "10086" for instance "ins-001", exactly as it goes
// on the wire.
const std::string kBody =
    "{\n"
    "\t\"clientTicket\" : \"MTAwODYsMywxLjcuMCwxNzAwMDAwMDAwMTIz\",\n"
    "\t\"instanceNo\" : \"ins-001\",\n"
    "\t\"userId\" : \"10086\"\n"
    "}\n";

// Computed apart from this library with the openssl command line:
//   h=$(printf '%s' "$body" | openssl dgst -sha256 -r | cut -d' ' -f1)
//   printf '1700000000123#%s' "$h" | openssl dgst -sha256 -hmac 'sk-test-secret' -r
constexpr char kBodyHash[] = "c2a44360dc1283ea150ec9a9822905529b460411572871f88a2447cccaff6189";
constexpr char kSignature[] = "971c6d546bb0941bf1837d443f7c56e667e207369ec16e16e9addedbb0de6574";

TEST(Signing, ClientTicketIsBase64OfTheFixedFields) {
    // printf '%s' "10086,3,1.7.0,1700000000123" | base64 -w0
    EXPECT_EQ(ClientTicket("10086", "1.7.0", kTimestamp), "MTAwODYsMywxLjcuMCwxNzAwMDAwMDAwMTIz");
    // Texts go in unescaped, commas included; long tickets stay on one line.
    std::string ticket = ClientTicket(std::string(100, 'u') + ",x", "1.7.0", kTimestamp);
    EXPECT_EQ(ticket.find('\n'), std::string::npos);
    EXPECT_EQ(IEncryption::Base64Decode(ticket.data(), static_cast<int>(ticket.size()), false),
              std::string(100, 'u') + ",x,3,1.7.0,1700000000123");
}

TEST(Signing, GoldenSignatureOverTheExactBodyBytes) {
    ASSERT_EQ(BuildPhoneConnectBody({"10086", "ins-001", ClientTicket("10086", "1.7.0", kTimestamp), ""}), kBody);
    EXPECT_EQ(IEncryption::Sha256(kBody), kBodyHash);
    EXPECT_EQ(RequestSignature("sk-test-secret", kTimestamp, kBody), kSignature);

    // The same JSON in another rendering, or trimmed, is another signature.
    Json::Value parsed;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(kBody.data(), kBody.data() + kBody.size(), &parsed, nullptr));
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    std::string reserialised = Json::writeString(compact, parsed);
    EXPECT_NE(reserialised, kBody);
    EXPECT_NE(RequestSignature("sk-test-secret", kTimestamp, reserialised), kSignature);
    EXPECT_NE(RequestSignature("sk-test-secret", kTimestamp, kBody.substr(0, kBody.size() - 1)), kSignature);
    // Each input counts.
    EXPECT_NE(RequestSignature("sk-test-secreT", kTimestamp, kBody), kSignature);
    EXPECT_NE(RequestSignature("sk-test-secret", kTimestamp + 1, kBody), kSignature);
}

TEST(Signing, FourHeaderLinesInOrderWithOneTimestamp) {
    std::vector<std::string> headers;
    ASSERT_TRUE(SignedHeaders("ak-test", "sk-test-secret", kTimestamp, kBody, headers));
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "Content-Type: application/json",
                           "Platform-Access-Key: ak-test",
                           "Platform-Request-DateTime: 1700000000123",
                           std::string("Platform-Request-Signature: ") + kSignature,
                       }));
    // Unchecked texts: an empty key and secret still sign.
    ASSERT_TRUE(SignedHeaders("", "", kTimestamp, "", headers));
    EXPECT_EQ(headers[1], "Platform-Access-Key: ");
    EXPECT_EQ(headers[3].size(), std::string("Platform-Request-Signature: ").size() + 64);
}

TEST(Signing, TimestampIsMillisecondsSinceTheEpoch) {
    int64_t now = NowMs();
    EXPECT_GT(now, 1600000000000);  // after 2020, so milliseconds and not seconds
    EXPECT_LT(now, 4102444800000);  // before 2100
    EXPECT_LE(now, NowMs());
}

}  // namespace
}  // namespace gatepost
