// What the show command writes, as the end-to-end tests expect it: runs
// checked byte for byte, the lines of the human form, and the JSON Lines
// read back by Python's json module, so that they must be valid JSON and
// carry every byte of the paths and texts.
#ifndef FILEVER_TESTS_SHOW_OUTPUT_H
#define FILEVER_TESTS_SHOW_OUTPUT_H

#include "filever_tool.h"
#include "run_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

inline std::string ReadBackJson(const std::string &jsonLines);

struct CommandCase {
    std::vector<std::string> args;
    std::string out, err;
    int status;
};

// A run and its output byte for byte; JSON Lines are also read back, which
// fails the test when they are no valid JSON.
inline void ExpectCommand(const CommandCase &c, const RunOptions &options = {}) {
    SCOPED_TRACE("filever " + Joined(c.args));
    const ToolRun run = Filever(c.args, options);
    EXPECT_FALSE(run.timedOut) << "killed after " << options.timeLimit.count() << " ms";
    if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end())
        ReadBackJson(run.out);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

// One line of show's human form.
inline std::string Line(const std::string &path, const std::string &kind, const std::string &vendor,
                        const std::string &revision, const std::string &fileVersion, const std::string &description) {
    return path + "\t" + kind + "\t" + vendor + "\t" + revision + "\t" + fileVersion + "\t" + description + "\n";
}

const std::string kNoText = "no version signature or VerStamp text";
const std::string kMissing = "cannot open: No such file or directory";

// JSON as Python's json module writes it back (compact, non-ASCII and
// control characters escaped): the form in which the tests expect it.
// The strings below are written in that form already.
inline std::string Q(const std::string &json) { return "\"" + json + "\""; }

// The bytes in base64 with padding, as a JSON string's twin holds them.
inline std::string Base64(const std::string &bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (const char c : bytes) {
        bits = bits << 8 | static_cast<unsigned char>(c);
        for (held += 8; held >= 6; held -= 6)
            out += kDigits[(bits >> (held - 6)) & 0x3F];
    }
    if (held > 0)
        out += kDigits[(bits << (6 - held)) & 0x3F];
    out.append((4 - out.size() % 4) % 4, '=');
    return out;
}

struct Record {
    uint32_t ulFormatLevel = 0;
    uint32_t flFlags = 0;
    std::string flags = "[]";
    uint32_t ulMajor = 0, ulMinor = 0, ulBuild = 0;
    std::string szVendor{}, szDateTime{}, szBuildMachine{}, szASDFeatureID{}, szLanguageCode{}, szCountryCode{},
        szFixPakVersion{}, szFileVersion{}, szDescription{};
};

inline std::string JsonOf(const Record &r) {
    return "{\"ulFormatLevel\":" + std::to_string(r.ulFormatLevel) + ",\"flFlags\":" + std::to_string(r.flFlags) +
           ",\"flags\":" + r.flags + ",\"ulMajor\":" + std::to_string(r.ulMajor) +
           ",\"ulMinor\":" + std::to_string(r.ulMinor) + ",\"ulBuild\":" + std::to_string(r.ulBuild) +
           ",\"szVendor\":" + Q(r.szVendor) + ",\"szDateTime\":" + Q(r.szDateTime) +
           ",\"szBuildMachine\":" + Q(r.szBuildMachine) + ",\"szASDFeatureID\":" + Q(r.szASDFeatureID) +
           ",\"szLanguageCode\":" + Q(r.szLanguageCode) + ",\"szCountryCode\":" + Q(r.szCountryCode) +
           ",\"szFixPakVersion\":" + Q(r.szFixPakVersion) + ",\"szFileVersion\":" + Q(r.szFileVersion) +
           ",\"szDescription\":" + Q(r.szDescription) + "}";
}

// One object of show --json; kind, text, record, error, where and offset
// are JSON values.
struct Answer {
    std::string path;
    uint32_t code = 0;
    std::string kind = "null", text = "null", record = "null", error = "null", where = "null", offset = "null";
    // A member's archive and name, as JSON strings; empty for a file. The
    // chain of archives, a JSON array, is [archive] when left empty.
    std::string archive{}, member{};
    // For a failure of the host's: its errno value and name, in place of a
    // code of the library's.
    int hostErrno = 0;
    std::string errnoName{};
    std::string archives{};
};

// "code", "errno" and "errno_name".
inline std::string CodeKeys(const Answer &a) {
    if (a.hostErrno == 0)
        return ",\"code\":" + std::to_string(a.code) + ",\"errno\":null,\"errno_name\":null";
    return ",\"code\":null,\"errno\":" + std::to_string(a.hostErrno) + ",\"errno_name\":" + Q(a.errnoName);
}

inline std::string JsonLine(const Answer &a) {
    const std::string chain = a.archives.empty() ? "[" + a.archive + "]" : a.archives;
    const std::string names =
        a.archive.empty() ? "" : ",\"archive\":" + a.archive + ",\"archives\":" + chain + ",\"member\":" + a.member;
    return "{\"path\":" + Q(a.path) + names + CodeKeys(a) + ",\"kind\":" + a.kind +
           ",\"where\":" + a.where + ",\"offset\":" + a.offset + ",\"text\":" + a.text + ",\"record\":" + a.record +
           ",\"error\":" + a.error + "}\n";
}

// The where and offset of a text among a file's bytes.
inline std::string Offset(std::size_t offset) { return std::to_string(offset); }

inline std::string JsonLines(const std::vector<Answer> &answers) {
    std::string lines;
    for (const Answer &a : answers)
        lines += JsonLine(a);
    return lines;
}

// Reads JSON Lines as a consumer does: the bytes decoded as UTF-8 (strictly),
// split at line feeds only, each line parsed by json.loads (which refuses
// raw control characters in strings) and written back compact.
constexpr char kJsonReader[] = R"(import json, sys
data = open(sys.argv[1], "rb").read().decode("utf-8")
if data and not data.endswith("\n"):
    sys.exit("the output does not end in a line feed")
for line in data.split("\n")[:-1]:
    print(json.dumps(json.loads(line), separators=(",", ":")))
)";

// What the Python script writes for the JSON Lines, the path of a file of
// them its argument; a failure of Python fails the test with what it said.
inline std::string RunJsonScript(const char *script, const std::string &jsonLines) {
    TempDir scratch;
    const std::string reader = scratch.Write("read_json.py", script);
    const std::string data = scratch.Write("lines.json", jsonLines);
    const std::string command = "python3 '" + reader + "' '" + data + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error(std::string("cannot run python3: ") + std::strerror(errno));
    std::string out;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, n);
    const int status = pclose(pipe);
    if (status != 0)
        ADD_FAILURE() << "python3 (scripts/install-deps installs it) refused the JSON Lines:\n"
                      << out << "\nthe lines:\n"
                      << jsonLines;
    return out;
}

// The JSON Lines as Python reads and writes them back.
inline std::string ReadBackJson(const std::string &jsonLines) { return RunJsonScript(kJsonReader, jsonLines); }

// show --json on the arguments: the objects expected, the error lines as in
// the human form, the status.
inline void ExpectJson(const std::vector<std::string> &args, const std::vector<Answer> &answers, const std::string &err,
                       int status, const RunOptions &options = {}) {
    SCOPED_TRACE("filever " + Joined(args));
    const ToolRun run = Filever(args, options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(ReadBackJson(run.out), JsonLines(answers));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
}

#endif  // FILEVER_TESTS_SHOW_OUTPUT_H
