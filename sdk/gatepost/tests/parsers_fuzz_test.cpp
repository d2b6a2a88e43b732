#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <random>
#include <string>

#include "answers.h"
#include "all_parsers.h"

// Mutated answers through every parser, under the sanitizers: no parser may crash,
// throw or read out of bounds, and each says 0 or -1.
namespace gatepost {
namespace {

int RunAllParsers(const std::string& text) {
    int failures = 0;
    for (int r : ParseWithEveryParser(text)) {
        EXPECT_TRUE(r == 0 || r == -1) << r;
        failures += r != 0;
    }
    return failures;
}

const std::string* const kSeeds[] = {&answers::kPhoneConnect,  &answers::kRefreshSession, &answers::kSecurityToken,
                                     &answers::kMessageCollect, &answers::kGroupControl,   &answers::kScreenshot,
                                     &answers::kLogReportConfig};

// Values of every JSON type, the hostile ones included.
Json::Value Replacement(std::mt19937& rng) {
    switch (rng() % 10) {
        case 0: return Json::Value();
        case 1: return Json::Value(true);
        case 2: return Json::Value(Json::Int64(-9223372036854775807LL - 1));
        case 3: return Json::Value(Json::UInt64(18446744073709551615ULL));
        case 4: return Json::Value(1e308);
        case 5: return Json::Value(std::string(400, 'z'));
        case 6: return Json::Value("CHINA_MOBILE");
        case 7: return Json::Value(Json::arrayValue);
        case 8: {
            Json::Value list(Json::arrayValue);
            list.append(1);
            list.append("x");
            list.append(Json::Value(Json::objectValue));
            return list;
        }
        default: return Json::Value(Json::objectValue);
    }
}

// Swaps one node of the tree, picked at random, for a value of another shape.
void MutateTree(Json::Value& node, std::mt19937& rng, int depth = 0) {
    if ((node.isObject() || node.isArray()) && node.size() > 0 && depth < 8 && rng() % 4 != 0) {
        if (node.isArray()) {
            MutateTree(node[static_cast<Json::ArrayIndex>(rng() % node.size())], rng, depth + 1);
        } else {
            auto names = node.getMemberNames();
            const std::string& name = names[rng() % names.size()];
            if (rng() % 8 == 0)
                node.removeMember(name);
            else
                MutateTree(node[name], rng, depth + 1);
        }
        return;
    }
    node = Replacement(rng);
}

TEST(ParsersFuzz, StructuralMutations) {
    std::mt19937 rng(20261217);
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::StreamWriterBuilder writer;
    for (const std::string* seed : kSeeds) {
        Json::Value tree;
        ASSERT_TRUE(reader->parse(seed->data(), seed->data() + seed->size(), &tree, nullptr));
        EXPECT_LT(RunAllParsers(*seed), 7) << "a seed must satisfy its own parser";
        for (int i = 0; i < 400; ++i) {
            Json::Value mutated = tree;
            for (unsigned n = rng() % 3 + 1; n > 0; --n) MutateTree(mutated, rng);
            RunAllParsers(Json::writeString(writer, mutated));
        }
    }
}

TEST(ParsersFuzz, ByteMutations) {
    std::mt19937 rng(42);
    const char tokens[] = "{}[]\":,0-e.\\ntf\x00\xff";
    for (const std::string* seed : kSeeds) {
        for (int i = 0; i < 400; ++i) {
            std::string text = *seed;
            for (unsigned n = rng() % 4 + 1; n > 0 && !text.empty(); --n) {
                size_t at = rng() % text.size();
                switch (rng() % 4) {
                    case 0: text[at] = tokens[rng() % (sizeof(tokens) - 1)]; break;
                    case 1: text.insert(at, 1, tokens[rng() % (sizeof(tokens) - 1)]); break;
                    case 2: text.erase(at, rng() % 8 + 1); break;
                    default: text.resize(at); break;
                }
            }
            RunAllParsers(text);
        }
    }
}

}  // namespace
}  // namespace gatepost
