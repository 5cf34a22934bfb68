// The content reader gives what the JSON library's own parser gives, value for value and kind for
// kind, on every content file, on the corners of the grammar and on damaged text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/content_library.h"
#include "engine/scene/json_reader.h"

namespace {

using json = nlohmann::json;

/// Same kinds and the same values all the way down (the library's == calls 1 and 1.0 equal).
bool identical(const json& a, const json& b, std::string& where) {
    if (a.type() != b.type()) {
        where = "kind differs: " + a.dump() + " / " + b.dump();
        return false;
    }
    switch (a.type()) {
        case json::value_t::object: {
            if (a.size() != b.size()) break;
            auto i = a.begin();
            auto k = b.begin();
            for (; i != a.end(); ++i, ++k)
                if (i.key() != k.key() || !identical(*i, *k, where)) return false;
            return true;
        }
        case json::value_t::array:
            if (a.size() != b.size()) break;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!identical(a[i], b[i], where)) return false;
            return true;
        case json::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            if (std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y)) return true;
            break;
        }
        case json::value_t::discarded: return true;  // not JSON, to both
        default:
            if (a == b) return true;
    }
    where = "value differs: " + a.dump() + " / " + b.dump();
    return false;
}

void expectSame(const std::string& text) {
    const json ours = engine::readJson(text);
    const json theirs = json::parse(text, nullptr, false);
    std::string where;
    EXPECT_TRUE(identical(ours, theirs, where)) << "text: " << text << "\n" << where;
}

TEST(JsonReader, ReadsEveryContentFileAsTheLibraryDoes) {
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(STROKEFALL_SOURCE_DIR "/content")) {
        if (e.path().extension() != ".json") continue;
        std::string text;
        ASSERT_TRUE(engine::ContentLibrary::readFile(e.path().string(), text));
        const json ours = engine::readJson(text);
        std::string where;
        EXPECT_FALSE(ours.is_discarded()) << e.path();
        EXPECT_TRUE(identical(ours, json::parse(text, nullptr, false), where)) << e.path() << ": " << where;
        ++files;
    }
    EXPECT_GT(files, 50);
}

TEST(JsonReader, TheCornersOfTheGrammar) {
    const char* cases[] = {
        // Documents of every kind, and space around them.
        "{}", "[]", " \t\r\n[ ] \n", "0", "\"\"", "true", "false", "null", "{\"a\": {\"b\": [[], {}]}}",
        // Numbers: kinds, signs, limits, fractions, exponents, the fast cases and the slow ones.
        "-0", "0", "7", "-7", "123456789012345678", "-123456789012345678", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
        "18446744073709551616", "123456789012345678901234567890", "0.1", "-0.0", "0.35", "12.75", "1e5",
        "1E+5", "1e-5", "2.5e-3", "1.7976931348623157e308", "1e400", "-1e400", "4.9e-324", "1e-400",
        "0.30000000000000004", "9007199254740993.0", "9007199254740992.5", "123456789012345678.5",
        "1234567890123456789012e-10", "0.000000000000000000000000001", "1e22", "1e23", "3.0e-22",
        "0e0", "0e999999999999", "1.5e2147483648", "[1,-2,3.5,-4e2]",
        // Strings: escapes, surrogate pairs, multi-byte text, control characters.
        "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u0041\\u00e9\\u20AC\"", "\"\\ud83d\\ude00\"", "\"\\u0000\"",
        "\"日本語 é €\"", "\"\xF0\x9F\x98\x80\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\ud800x\"",
        "\"\\u12\"", "\"\\uZZZZ\"", "\"\\x\"", "\"a\nb\"", "\"a\tb\"", "\"\x7f\"", "\"unterminated",
        // Malformed UTF-8: stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF.
        "\"\x80\"", "\"\xC0\xAF\"", "\"\xC1\xBF\"", "\"\xC2\"", "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xFF\"", "\"\xE2\x82\"", "\"\xEF\xBB\xBF\"",
        // A byte-order mark opens a document; anywhere else it is not JSON.
        "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF", " \xEF\xBB\xBF{}",
        // Objects: repeated keys (the later wins), keys that need escapes.
        "{\"a\": 1, \"a\": 2}", "{\"a\": [1], \"a\": {\"b\": 2}}", "{\"\\u0041\": 1, \"A\": 2}",
        // Not JSON.
        "", " ", "[", "]", "{", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{a: 1}", "{1: 2}", "01", "-", "+1",
        ".5", "1.", "1.e5", "1e", "1e+", "0x10", "--1", "tru", "nul", "falsey", "[true false]", "{} {}",
        "// note\n{}", "/* note */ {}", "NaN", "Infinity", "[1] x", "\"a\" \"b\"", "{\"a\":}", "[\"a\":1]",
        "\x01", "[\x01]"};
    for (const char* c : cases) expectSame(c);
    expectSame(std::string("[1, 2]\0", 7));
    expectSame(std::string("[1,\0 2]", 7));
    expectSame(std::string("\"a\0b\"", 5));
}

TEST(JsonReader, DeepNestingNeedsNoStack) {
    const int depth = 200000;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    const json j = engine::readJson(text);
    ASSERT_TRUE(j.is_array());
    EXPECT_TRUE(engine::readJson(std::string(depth, '[') + std::string(depth - 1, ']')).is_discarded());
}

TEST(JsonReader, DamagedContentIsReadAsTheLibraryReadsIt) {
    // Real files with bytes dropped, doubled, replaced and spliced in: the two readers agree on
    // what is JSON and on what it holds.
    std::string seed;
    ASSERT_TRUE(engine::ContentLibrary::readFile(STROKEFALL_SOURCE_DIR "/content/templates/goal.json", seed));
    const std::string alphabet = "{}[],:\"\\/ 0123456789.eE+-truefalsn\x80\xC3\xA9\xF0u\n";
    std::mt19937 rng(15);
    for (int round = 0; round < 3000; ++round) {
        std::string t = seed;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !t.empty(); ++e) {
            const std::size_t at = rng() % t.size();
            switch (rng() % 4) {
                case 0: t.erase(at, 1 + rng() % 3); break;
                case 1: t.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 2: t[at] = alphabet[rng() % alphabet.size()]; break;
                default: t.insert(at, t.substr(rng() % t.size(), rng() % 12)); break;
            }
        }
        expectSame(t);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
