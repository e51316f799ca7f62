// The command's JSON strings: the writer over byte sequences of every kind,
// valid UTF-8 and each way bytes fail to be it, and names and texts of
// every byte value carried by show --json and lint --json back to the very
// bytes, which name the files again and give lint the same text.
#include "filever_tool.h"
#include "json_writer.h"
#include "show_output.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

struct StringCase {
    const char *what;
    std::string bytes;
    std::string json;    // the string as written
    std::string base64;  // its twin, or empty for bytes that are UTF-8
};

const StringCase kStringCases[] = {
    {"empty", "", R"("")", ""},
    {"ASCII", "plain text 1.2", R"("plain text 1.2")", ""},
    {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")", ""},
    {"C0 controls and DEL", "\0\x01\t\n\x1f\x7f"s, R"("\u0000\u0001\u0009\u000a\u001f\u007f")", ""},
    {"multi-byte UTF-8", "\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e", "\"\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e\"", ""},
    {"the ends of the ranges", "\xc2\xa0 \xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf",
     "\"\xc2\xa0 \xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf\"", ""},
    {"U+FFFD itself", "\xef\xbf\xbd", "\"\xef\xbf\xbd\"", ""},
    {"C1 controls", "\xc2\x80\xc2\x85\xc2\x9f", R"("\u0080\u0085\u009f")", ""},
    {"line and paragraph separators", "\xe2\x80\xa7\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaa",
     "\"\xe2\x80\xa7\\u2028\\u2029\xe2\x80\xaa\"", ""},
    {"a Latin-1 byte", "caf\xe9", "\"caf\xef\xbf\xbd\"", "Y2Fm6Q=="},
    {"overlong NUL", "\xc0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\"", "wIA="},
    {"overlong three bytes", "\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", "4ICv"},
    {"overlong four bytes", "\xf0\x80\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"",
     "8ICArw=="},
    {"a surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", "7aCA"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", "9JCAgA=="},
    {"bytes that lead nothing", "\xf8\x88\xff\xfe", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"",
     "+Ij//g=="},
    {"cut at the end", "\xe2\x82\xac\xe2\x82", "\"\xe2\x82\xac\xef\xbf\xbd\"", "4oKs4oI="},
    {"cut before a quote", "\xf0\x9d\x84\"", "\"\xef\xbf\xbd\\\"\"", "8J2EIg=="},
    {"stray continuation bytes", "a\x80\xbf" "b", "\"a\xef\xbf\xbd\xef\xbf\xbd" "b\"", "YYC/Yg=="},
};

TEST(JsonWriter, StringsOfEveryKindOfBytes) {
    for (const StringCase &c : kStringCases) {
        SCOPED_TRACE(c.what);
        std::string alone;
        EXPECT_EQ(AppendJsonString(alone, c.bytes), c.base64.empty());
        EXPECT_EQ(alone, c.json);

        // A member's twin follows it only for bytes that are no UTF-8; an
        // array's string has none.
        std::string out;
        JsonWriter json(out);
        json.BeginObject();
        json.Key("name");
        json.String(c.bytes);
        json.Key("list");
        json.BeginArray();
        json.String(c.bytes);
        json.EndArray();
        json.EndObject();
        const std::string twin = c.base64.empty() ? "" : R"(,"name_base64":")" + c.base64 + "\"";
        EXPECT_EQ(out, R"({"name":)" + c.json + twin + R"(,"list":[)" + c.json + "]}");
    }
}

// The twin takes the name of the member it follows, also inside an object
// within an object.
TEST(JsonWriter, TwinsTakeTheirMembersName) {
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    json.Key("outer");
    json.BeginObject();
    json.Key("inner");
    json.String("\xff");
    json.EndObject();
    json.Key("next");
    json.String("\xfe\xff");
    json.EndObject();
    EXPECT_EQ(out, "{\"outer\":{\"inner\":\"\xef\xbf\xbd\",\"inner_base64\":\"/w==\"},"
                   "\"next\":\"\xef\xbf\xbd\xef\xbf\xbd\",\"next_base64\":\"/v8=\"}");
}

// An array of strings has one twin when a string of it is no UTF-8: every
// string in base64, in the same order; what follows the twin takes its own
// name and its comma.
TEST(JsonWriter, StringArraysAndTheirTwin) {
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    json.Key("inner");
    json.BeginObject();
    json.Key("mixed");
    json.StringArray({"a", "caf\xe9", ""});
    json.EndObject();
    json.Key("none");
    json.StringArray({});
    json.Key("valid");
    json.StringArray({"a", "\xc3\xbc"});
    json.Key("next");
    json.String("\xff");
    json.EndObject();
    EXPECT_EQ(out, "{\"inner\":{\"mixed\":[\"a\",\"caf\xef\xbf\xbd\",\"\"],\"mixed_base64\":[\"YQ==\",\"Y2Fm6Q==\",\"\"]},"
                   "\"none\":[],\"valid\":[\"a\",\"\xc3\xbc\"],\"next\":\"\xef\xbf\xbd\",\"next_base64\":\"/w==\"}");
}

// Whether the bytes are UTF-8, decoded by the bit patterns: a lead byte
// 110xxxxx, 1110xxxx or 11110xxx and its 10xxxxxx bytes, the number
// neither in fewer bytes than it needs, nor a surrogate, nor above
// U+10FFFF.
bool DecodesAsUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t size = 0;
        if (lead < 0x80)
            size = 1;
        else if ((lead & 0xE0) == 0xC0)
            size = 2;
        else if ((lead & 0xF0) == 0xE0)
            size = 3;
        else if ((lead & 0xF8) == 0xF0)
            size = 4;
        if (size == 0 || at + size > bytes.size())
            return false;
        uint32_t code = size == 1 ? lead : lead & (0x7Fu >> size);
        for (std::size_t i = 1; i < size; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[size] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        at += size;
    }
    return true;
}

// Every sequence of two bytes, and every one of up to four bytes from the
// bytes where the ranges of UTF-8 begin and end: the writer tells UTF-8 as
// the bit patterns do, and what it writes is UTF-8 without a raw control
// byte.
TEST(JsonWriter, EverySequenceGivesUtf8) {
    const auto expect = [](const std::string &bytes) {
        std::string out;
        const bool valid = AppendJsonString(out, bytes);
        if (valid != DecodesAsUtf8(bytes) || !DecodesAsUtf8(out) ||
            std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            ADD_FAILURE() << "bytes " << testing::PrintToString(bytes) << " gave " << testing::PrintToString(out);
    };
    for (int first = 0; first <= 0xFF; ++first)
        for (int second = 0; second <= 0xFF; ++second)
            expect({static_cast<char>(first), static_cast<char>(second)});
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::string bytes;
    const auto extend = [&](auto &self, std::size_t depth) -> void {
        expect(bytes);
        if (depth == 4)
            return;
        for (const unsigned char byte : edges) {
            bytes.push_back(static_cast<char>(byte));
            self(self, depth + 1);
            bytes.pop_back();
        }
    };
    extend(extend, 0);
}

// Reads JSON Lines strictly and gives the exact bytes of every string of
// each object's top level: its base64 twin's when it has one, else its
// UTF-8. Every string member at every depth is held to the rules: a twin
// only for bytes that are no UTF-8, in canonical base64, beside a string
// that shows them as a decoder that replaces errors does; no key twice; no
// line break inside a line, for any reader's idea of one. Writes a line per
// object, KEY=HEX for each string, TAB-separated.
constexpr char kExactReader[] = R"(import base64, json, sys
data = open(sys.argv[1], "rb").read().decode("utf-8")
lines = data.split("\n")
if lines[-1] != "":
    sys.exit("the output does not end in a line feed")
lines = lines[:-1]
if len(data.splitlines()) != len(lines):
    sys.exit("a line break inside a line")

def unique(pairs):
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        sys.exit("a key twice: %r" % keys)
    return dict(pairs)

def exact(obj, key):
    twin = obj.get(key + "_base64")
    if twin is None:
        return obj[key].encode("utf-8")
    raw = base64.b64decode(twin, validate=True)
    if base64.b64encode(raw).decode("ascii") != twin:
        sys.exit("not canonical base64: %r" % twin)
    try:
        raw.decode("utf-8")
        sys.exit("a twin for UTF-8: %r" % key)
    except UnicodeDecodeError:
        pass
    if raw.decode("utf-8", "replace") != obj[key]:
        sys.exit("%r shows %r for %r" % (key, obj[key], raw))
    return raw

def check(value):
    if isinstance(value, dict):
        for key, item in value.items():
            if key.endswith("_base64"):
                if not isinstance(value.get(key[:-len("_base64")]), str):
                    sys.exit("a twin without its string: %r" % key)
            elif isinstance(item, str):
                exact(value, key)
            check(item)
    elif isinstance(value, list):
        for item in value:
            check(item)

for line in lines:
    obj = json.loads(line, object_pairs_hook=unique)
    check(obj)
    print("\t".join(key + "=" + exact(obj, key).hex() for key, item in obj.items()
                    if isinstance(item, str) and not key.endswith("_base64")))
)";

std::vector<std::map<std::string, std::string>> ExactStrings(const std::string &jsonLines) {
    std::vector<std::map<std::string, std::string>> objects;
    std::istringstream lines(RunJsonScript(kExactReader, jsonLines));
    for (std::string line; std::getline(lines, line);) {
        auto &object = objects.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) {
            const std::size_t equals = field.find('=');
            std::string bytes;
            for (std::size_t at = equals + 1; at + 1 < field.size(); at += 2)
                bytes += static_cast<char>(std::stoi(field.substr(at, 2), nullptr, 16));
            object[field.substr(0, equals)] = bytes;
        }
    }
    return objects;
}

// Names of every kind of bytes: UTF-8, Latin-1, each way of not being
// UTF-8, controls, quotes and backslashes, and between them every byte
// value but '/' and NUL.
std::vector<std::string> OddNames() {
    std::vector<std::string> names = {
        "utf8 \xc3\xbcn\xc3\xaf \xe2\x82\xac \xf0\x9d\x84\x9e \xef\xbf\xbd",
        "latin1 \xfcn\xef",
        "overlong \xc0\xaf \xc1\xbf \xe0\x80\xaf \xf0\x80\x80\xaf",
        "surrogate \xed\xa0\x80 \xed\xbf\xbf",
        "above \xf4\x90\x80\x80 \xf5\x80 \xf8\x88\x80\x80\x80 \xfe\xff",
        "cut \xf0\x9d\x84 \xe2\x82",
        "stray \x80\xbf",
        "controls \x01\t\n\r\x1b\x7f \"quoted\" back\\slash\\",
        "breaks \xc2\x85\xe2\x80\xa8\xe2\x80\xa9",
    };
    std::string low, high;
    for (int byte = 0x01; byte < 0x80; ++byte)
        if (byte != '/')
            low += static_cast<char>(byte);
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high += static_cast<char>(byte);
    names.push_back(low);
    names.push_back(high);
    return names;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each file carries a signature whose description holds the bytes of its
// name but for CR and LF, which end a text among a file's bytes.
TEST(FileverJson, NamesAndTextsOfEveryByteComeBackExact) {
    TempDir dir;
    std::map<std::string, std::string> textOf;  // by path
    for (const std::string &name : OddNames()) {
        std::string description = name;
        std::erase_if(description, [](char c) { return c == '\n' || c == '\r'; });
        const std::string text = "@#VENDOR:1.2#@ " + description;
        textOf[dir.Write(name, "x\0"s + text + "\0"s)] = text;
    }

    const ToolRun show = Filever({"show", "--json", "-r", dir.Path()});
    EXPECT_EQ(show.err, "");
    EXPECT_EQ(show.status, 0);
    const auto shown = ExactStrings(show.out);
    ASSERT_EQ(shown.size(), textOf.size()) << show.out;
    // The exact name opens the file; lint is given the exact text, and the
    // exact name of the file to look its text up in.
    std::vector<std::string> lint = {"lint", "--json"};
    for (const auto &object : shown) {
        const std::string &path = object.at("path");
        ASSERT_EQ(textOf.count(path), 1u) << "no such file was made: " << path;
        EXPECT_EQ(ReadAll(path), "x\0"s + textOf[path] + "\0"s);
        EXPECT_EQ(object.at("text"), textOf[path]);
        lint.push_back(object.at("text"));
        lint.push_back(At(path));
    }

    const ToolRun checked = Filever(lint);
    EXPECT_EQ(checked.err, "");
    const auto echoed = ExactStrings(checked.out);
    ASSERT_EQ(echoed.size(), lint.size() - 2) << checked.out;
    for (std::size_t i = 0; i < echoed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(echoed[i].at("operand"), lint[i + 2]);
        EXPECT_EQ(echoed[i].at("text"), shown[i / 2].at("text"));
    }
}

}  // namespace
