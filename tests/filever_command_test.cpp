// The built filever command, run as a script runs it: its output, error
// lines and exit status byte for byte, for every subcommand. Its JSON Lines
// are read back by Python's json module, so they must be valid JSON and
// carry every byte of the paths and texts.
#include "module_writer.h"
#include "filever_tool.h"
#include "run_tool.h"
#include "show_output.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The lines of a text in sorted order, for output whose lines may come in
// another order.
std::string SortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &line : lines)
        out += line + "\n";
    return out;
}

void MakeFifo(const std::string &path) {
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
}

void MakeDir(const std::string &path, mode_t mode = 0755) {
    if (mkdir(path.c_str(), mode) != 0)
        throw std::runtime_error("mkdir " + path + ": " + std::strerror(errno));
}

void MakeLink(const std::string &target, const std::string &path) {
    if (symlink(target.c_str(), path.c_str()) != 0)
        throw std::runtime_error("symlink " + path + ": " + std::strerror(errno));
}

// A socket bound at path, closed with the object.
struct BoundSocket {
    int fd = -1;
    explicit BoundSocket(const std::string &path) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path)
            throw std::runtime_error("socket path too long: " + path);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("socket " + path + ": " + std::strerror(errno));
    }
    ~BoundSocket() { close(fd); }
    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;
};

// The files that show is asked about, one of each kind of answer.
const std::string kExtended =
    "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver";
const std::string kLevel3 =
    "@#ACME:1.0#@##3##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ newer format";
const std::string kLanText = "VerStamp: LAN 5.20 built 10/05/2000 -- On BLD01";
const std::string kLongSignature = "@#ACME:1.0#@" + std::string(600, 'x');
const std::string kLongLan = "VerStamp: 6.1 " + std::string(600, 'y');
// A regular file whose first read fails with EIO.
const std::string kFailingRead = "/proc/self/mem";

struct ShowFiles {
    explicit ShowFiles(const TempDir &dir)
        : ne(dir.Write("serial.dll", WriteModule({ModuleFormat::kNE, "@#ACME:2.10#@ Serial port driver",
                                                  kNeLibraryFlag}))),
          lx(dir.Write("serial.sys", WriteModule({ModuleFormat::kLX, kExtended, kLxLibraryType}))),
          plain(dir.Write("plain.bin", "head\0@#OTHER:3.1#@ scanned\0tail"s)),
          lan(dir.Write("lan.dat", "data\0" + kLanText + "\0more"s)),
          none(dir.Write("none.txt", "nothing to see\n")),
          malformed(dir.Write("malformed.bin", "x\0@#ACME:1.0#@##1##short@@ d\0"s)),
          level3(dir.Write("level3.bin", kLevel3 + "\n")),
          // A signature that does not parse gives way to a VerStamp text.
          fallback(dir.Write("fallback.bin", "x\0@#ACME:1.0#@##1##short@@ d\0VerStamp: 7.1 fallback\0"s)),
          // Longer than the first buffer: the lookups are asked again.
          longSignature(dir.Write("long.bin", "\n" + kLongSignature + "\n")),
          longLan(dir.Write("longlan.bin", "\0" + kLongLan + "\0"s)),
          missing(dir / "missing") {}

    std::string ne, lx, plain, lan, none, malformed, level3, fallback, longSignature, longLan, missing;
};

const Record kNeRecord{.ulMajor = 2, .ulMinor = 10, .szVendor = "ACME", .szFileVersion = "2.10",
                       .szDescription = "Serial port driver"};
const Record kLxRecord{.ulFormatLevel = 1,
                       .flFlags = 0xC0000000u,
                       .flags = R"(["FV_UNIPROCESSOR","FV_EXTENDED_FORMAT"])",
                       .ulMajor = 2,
                       .ulMinor = 10,
                       .ulBuild = 27,
                       .szVendor = "ACME",
                       .szDateTime = "Thu Oct 05 14:51:59 2000",
                       .szBuildMachine = "BLD01",
                       .szASDFeatureID = "F123",
                       .szLanguageCode = "EN",
                       .szCountryCode = "US",
                       .szFixPakVersion = "FP3",
                       .szFileVersion = "2.10.27",
                       .szDescription = "Serial port driver"};
const Record kPlainRecord{.ulMajor = 3, .ulMinor = 1, .szVendor = "OTHER", .szFileVersion = "3.1",
                          .szDescription = "scanned"};
const Record kLanRecord{.flFlags = 0x20000000u,
                        .flags = R"(["FV_VERSTAMP_FORMAT"])",
                        .ulMajor = 5,
                        .ulMinor = 20,
                        .szDateTime = "10/05/2000",
                        .szBuildMachine = " BLD01",
                        .szFileVersion = "5.20",
                        .szDescription = " LAN 5.20 built 10/05/2000 -- On BLD01"};
const Record kFallbackRecord{.flFlags = 0x20000000u,
                             .flags = R"(["FV_VERSTAMP_FORMAT"])",
                             .ulMajor = 7,
                             .ulMinor = 1,
                             .szFileVersion = "7.1",
                             .szDescription = " 7.1 fallback"};
const Record kLongRecord{.ulMajor = 1, .ulMinor = 0, .szVendor = "ACME", .szFileVersion = "1.0",
                         .szDescription = std::string(79, 'x')};
const Record kLongLanRecord{.flFlags = 0x20000000u,
                            .flags = R"(["FV_VERSTAMP_FORMAT"])",
                            .ulMajor = 6,
                            .ulMinor = 1,
                            .szFileVersion = "6.1",
                            .szDescription = " 6.1 " + std::string(74, 'y')};

TEST(FileverCommand, HelpVersionAndUsageErrors) {
    const ToolRun help = Filever({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: filever show [-r | -R] [--shallow] [--part=K/N] [--all] [--missing]\n"
                             "                    [--malformed] [--loose] [--json] [--hash]\n"
                             "                    [--relative-to=DIR] [-j N] [--no-progress] [--archives]\n"
                             "                    [--depth=N] [--archive-limit=SIZE] [--archive-memory=SIZE]\n"
                             "                    [--sbom=cyclonedx] PATH...\n",
                             0),
              0u)
        << help.out;
    // The example texts whole, although the command keeps them cut in pieces.
    for (const char *part : {"filever compare A B\n", "filever prereq A B\n", "filever pack TEXT\n",
                             "filever unpack WORD\n", "Exit status:\n", "  2  usage error\n",
                             "the plain form: @#V:R#@ D; without it the extended form,\n",
                             "(\"@#VENDOR:1.2#@ description\", \"1.2\",\n\"VerStamp: ...\"), or @PATH for"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(Filever({"-h"}).out, help.out);

    const CommandCase cases[] = {
        {{"--version"}, "filever " FILEVER_PROJECT_VERSION "\n", "", 0},
        {{}, "", Usage("no subcommand given"), 2},
        {{"list"}, "", Usage("unknown subcommand: list"), 2},
        {{"-r"}, "", Usage("unknown option: -r"), 2},
        {{"--help", "show"}, "", Usage("--help takes nothing after it"), 2},
        {{"--version", "x"}, "", Usage("--version takes nothing after it"), 2},
        {{"show"}, "", Usage("show: no PATH given"), 2},
        {{"show", "-r", "--json"}, "", Usage("show: no PATH given"), 2},
        {{"show", "-x", "file"}, "", Usage("show: unknown option: -x"), 2},
        {{"show", "--recursive", "file"}, "", Usage("show: unknown option: --recursive"), 2},
        {{"show", "-rj", "2", "file"}, "", Usage("show: unknown option: -rj"), 2},
        {{"show", "-j"}, "", Usage("show: -j needs a number of worker threads, 1 or more"), 2},
        {{"show", "-j", "0", "file"}, "", Usage("show: -j needs a number of worker threads, 1 or more"), 2},
        {{"show", "-j", "two", "file"}, "", Usage("show: -j needs a number of worker threads, 1 or more"), 2},
        {{"show", "-j", "-1", "file"}, "", Usage("show: -j needs a number of worker threads, 1 or more"), 2},
        {{"compare", "1.0"}, "", Usage("compare takes two operands, A and B"), 2},
        {{"prereq", "1.0", "2.0", "3.0"}, "", Usage("prereq takes two operands, A and B"), 2},
        {{"pack"}, "", Usage("pack takes one operand, TEXT"), 2},
        {{"pack", "1.0", "2.0"}, "", Usage("pack takes one operand, TEXT"), 2},
        {{"unpack"}, "", Usage("unpack takes one operand, WORD"), 2},
        // A name with a line break in it stays on its line.
        {{"no\nsuch"}, "", Usage("unknown subcommand: no\\x0asuch"), 2},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

TEST(FileverCommand, UnpacksWords) {
    const std::string notNumber = "not a 32-bit number (decimal, or hexadecimal after 0x): ";
    const CommandCase cases[] = {
        {{"unpack", "0xFFFFFFFF"}, "255.2047.31 FVM_VALID FVM_UNIPROCESSOR\n", "", 0},
        {{"unpack", "4294967295"}, "255.2047.31 FVM_VALID FVM_UNIPROCESSOR\n", "", 0},
        {{"unpack", "0x800E0700"}, "14.56.0 FVM_VALID\n", "", 0},
        {{"unpack", "0X800e0700"}, "14.56.0 FVM_VALID\n", "", 0},
        {{"unpack", "2148402944"}, "14.56.0 FVM_VALID\n", "", 0},
        {{"unpack", "0xC0010047"}, "1.2.7 FVM_VALID FVM_UNIPROCESSOR\n", "", 0},
        // Bits 24-29 hold nothing and are passed over.
        {{"unpack", "0xBF000000"}, "0.0.0 FVM_VALID\n", "", 0},
        // Leading zeros are decimal, not octal.
        {{"unpack", "02148402944"}, "14.56.0 FVM_VALID\n", "", 0},
        {{"unpack", "0"}, "", Error("0", "holds no version"), 1},
        {{"unpack", "0x400E0700"}, "", Error("0x400E0700", "holds no version"), 1},
        {{"unpack", "12x"}, "", Usage(notNumber + "12x"), 2},
        {{"unpack", ""}, "", Usage(notNumber), 2},
        {{"unpack", "0x"}, "", Usage(notNumber + "0x"), 2},
        {{"unpack", "0x1G"}, "", Usage(notNumber + "0x1G"), 2},
        {{"unpack", "4294967296"}, "", Usage(notNumber + "4294967296"), 2},
        {{"unpack", "0x100000000"}, "", Usage(notNumber + "0x100000000"), 2},
        {{"unpack", "--", "-1"}, "", Usage(notNumber + "-1"), 2},
        {{"unpack", "+1"}, "", Usage(notNumber + "+1"), 2},
        {{"unpack", " 1"}, "", Usage(notNumber + " 1"), 2},
        {{"unpack", "1 "}, "", Usage(notNumber + "1 "), 2},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

TEST(FileverCommand, PacksTexts) {
    TempDir dir;
    const std::string module = dir.Write("serial.sys", WriteModule({ModuleFormat::kLX, kExtended, kLxLibraryType}));
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string malformed = dir.Write("malformed.bin", "x\0@#ACME:1.0#@##1##short@@ d\0"s);
    const std::string extended = "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:7:U:FP3@@ x";
    const CommandCase cases[] = {
        {{"pack", "@#ACME:14.056#@x"}, "0x800E0700\n", "", 0},
        {{"pack", extended}, "0xC0010047\n", "", 0},
        {{"pack", "VerStamp: LAN 5.7"}, "0x800500E0\n", "", 0},
        {{"pack", "1.2"}, "0x80010040\n", "", 0},
        // A text that parses only by chance packs, with a warning.
        {{"pack", "@#ACME:abc#@x"}, "0x80000000\n",
         "filever: pack: warning: @#ACME:abc#@x: no plausible signature (its vendor is no printable ASCII name, or no "
         "digit follows its ':'): it packs to 0x80000000\n",
         0},
        {{"pack", At(module)}, "0xC002015B\n", "", 0},
        {{"pack", "@#ACME"}, "", Error("@#ACME", "malformed version text"), 1},
        {{"pack", ""}, "", Error("", "malformed version text"), 1},
        {{"pack", kLevel3}, "", Error(kLevel3, "extended signature of an unsupported format level"), 1},
        {{"pack", At(none)}, "", Error(none, "no version signature"), 1},
        {{"pack", At(malformed)}, "", Error(malformed, "malformed version text"), 1},
        {{"pack", At(dir / "missing")}, "", Error(dir / "missing", kMissing), 3},
        {{"pack", At(dir.Path())}, "", Error(dir.Path(), "cannot open: is a directory"), 3},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

TEST(FileverCommand, ComparesTexts) {
    TempDir dir;
    const std::string one = dir.Write("one.bin", "x\0@#ACME:1.0#@ one\0"s);
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string build5 = "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:5:U:FP3@@ x";
    const std::string build7 = "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:7:U:FP3@@ x";
    struct Pair {
        std::string first, second, compare, prereq;
    };
    const Pair pairs[] = {
        {"@#ACME:1.0#@a", "@#ACME:2.0#@b", "0x40000000 FVC_MAJOR_LOWER", "0x40000000 FVC_MAJOR_LOWER"},
        {"@#ACME:2.0#@a", "@#ACME:1.0#@b", "0x00000000", "0x00000000"},
        {"@#ACME:1.1#@a", "@#ACME:1.2#@b", "0x20000000 FVC_MINOR_LOWER", "0x20000000 FVC_MINOR_LOWER"},
        {"@#ACME:1.2#@a", "@#ACME:1.2#@a", "0x10000000 FVC_BUILD_NOT_HIGHER", "0x00000000"},
        {build5, build7, "0x10000000 FVC_BUILD_NOT_HIGHER", "0x10000000 FVC_BUILD_NOT_HIGHER"},
        {build7, build5, "0x00000000", "0x00000000"},
        {"@#B:1.0#@x", "@#A:1.0#@x", "0x90000000 FVC_VENDOR_DIFFERS FVC_BUILD_NOT_HIGHER",
         "0x80000000 FVC_VENDOR_DIFFERS"},
        {"@#acme:1.0#@x", "@#ACME:1.0#@x", "0x10000000 FVC_BUILD_NOT_HIGHER", "0x00000000"},
        {"1.2", "@#ACME:1.2#@x", "0x90000000 FVC_VENDOR_DIFFERS FVC_BUILD_NOT_HIGHER",
         "0x80000000 FVC_VENDOR_DIFFERS"},
        {"VerStamp: LAN 1.5", "1.4", "0x00000000", "0x00000000"},
        // A file's signature against a text, and the other way round.
        {At(one), "2.0", "0x40000000 FVC_MAJOR_LOWER", "0x40000000 FVC_MAJOR_LOWER"},
        {"@#ACME:0.9#@ older", At(one), "0x40000000 FVC_MAJOR_LOWER", "0x40000000 FVC_MAJOR_LOWER"},
    };
    for (const Pair &p : pairs) {
        ExpectCommand({{"compare", p.first, p.second}, p.compare + "\n", "", 0});
        ExpectCommand({{"prereq", p.first, p.second}, p.prereq + "\n", "", 0});
    }

    const CommandCase failures[] = {
        // Each operand that does not parse is named.
        {{"compare", "@#ACME", "1.0"}, "", Error("@#ACME", "malformed version text"), 1},
        {{"prereq", "1.0", "@#ACME"}, "", Error("@#ACME", "malformed version text"), 1},
        {{"compare", "", kLevel3}, "",
         Error("", "malformed version text") + Error(kLevel3, "extended signature of an unsupported format level"), 1},
        // "@#" starts a text, not a file name.
        {{"compare", "@#name", "1.0"}, "", Error("@#name", "malformed version text"), 1},
        {{"compare", At(none), "1.0"}, "", Error(none, "no version signature"), 1},
        {{"prereq", "1.0", At(dir / "missing")}, "", Error(dir / "missing", kMissing), 3},
        // The more serious failure decides.
        {{"compare", At(dir / "missing"), "@#ACME"}, "",
         Error(dir / "missing", kMissing) + Error("@#ACME", "malformed version text"), 3},
    };
    for (const CommandCase &c : failures)
        ExpectCommand(c);
}

TEST(FileverShow, FilesOfEveryKind) {
    TempDir dir;
    const ShowFiles f(dir);
    const std::string ne = Line(f.ne, "signature", "ACME", "2.10", "2.10", "Serial port driver");
    const std::string lx = Line(f.lx, "signature", "ACME", "2.10", "2.10.27", "Serial port driver");
    const std::string plain = Line(f.plain, "signature", "OTHER", "3.01", "3.1", "scanned");
    const std::string lan = Line(f.lan, "verstamp", "", "5.20", "5.20", " LAN 5.20 built 10/05/2000 -- On BLD01");
    const CommandCase cases[] = {
        {{"show", f.ne}, ne, "", 0},
        {{"show", f.lx}, lx, "", 0},
        {{"show", f.plain}, plain, "", 0},
        {{"show", f.lan}, lan, "", 0},
        {{"show", f.fallback}, Line(f.fallback, "verstamp", "", "7.01", "7.1", " 7.1 fallback"), "", 0},
        {{"show", f.longSignature}, Line(f.longSignature, "signature", "ACME", "1.00", "1.0", std::string(79, 'x')),
         "", 0},
        {{"show", f.longLan}, Line(f.longLan, "verstamp", "", "6.01", "6.1", " 6.1 " + std::string(74, 'y')), "", 0},
        // A named file without an answer says nothing, as grep says nothing
        // of a file without a match: the exit status tells.
        {{"show", f.none}, "", "", 1},
        {{"show", f.malformed}, "", "", 1},
        {{"show", f.level3}, "", "", 1},
        {{"show", f.missing}, "", Error(f.missing, kMissing), 3},
        {{"show", dir.Path()}, "", Error(dir.Path(), "is a directory (use -r)"), 3},
        // Reading a process's memory at offset 0 fails with EIO: the
        // VerStamp search passes it on as 5, the number of the library's
        // code for an unsupported format level, but without a text.
        {{"show", kFailingRead}, "", Error(kFailingRead, std::strerror(EIO)), 3},
        // Every file is looked at, in the order given; the status is 3 when
        // a file could not be read, else 0 when some file showed a text.
        {{"show", f.ne, f.lx, f.lan}, ne + lx + lan, "", 0},
        {{"show", f.none, f.ne}, ne, "", 0},
        {{"show", f.ne, f.malformed, f.none}, ne, "", 0},
        {{"show", f.malformed, f.none}, "", "", 1},
        {{"show", f.missing, f.ne, f.none}, ne, Error(f.missing, kMissing), 3},
        {{"show", f.none, f.plain, f.missing}, plain, Error(f.missing, kMissing), 3},
        {{"show", f.ne, dir.Path()}, ne, Error(dir.Path(), "is a directory (use -r)"), 3},
        // "--" ends the options, also behind a PATH.
        {{"show", "--", "-r"}, "", Error("-r", kMissing), 3},
        {{"show", f.ne, "--", "-r"}, ne, Error("-r", kMissing), 3},
        {{"show", "-j", "1", "--json", "-r", "--", f.none}, "", "", 1},
        // --missing lists each file without a text with kind none, and each
        // whose texts are no answer with its best text: one line for every
        // file. --malformed lists those alone.
        {{"show", "--missing", f.none, f.ne}, Line(f.none, "none", "", "", "", "") + ne, "", 0},
        {{"show", "--missing", "--json", f.none}, JsonLine({.path = f.none,
                                                            .code = 3,
                                                            .kind = Q("none"),
                                                            .error = Q(kNoText)}),
         "", 1},
        {{"show", "--missing", f.malformed, f.none, f.ne},
         Line(f.malformed, "malformed", "", "", "", "@#ACME:1.0#@##1##short@@ d") + Line(f.none, "none", "", "", "", "") +
             ne,
         "", 0},
        {{"show", "--malformed", f.malformed, f.none, f.level3},
         Line(f.malformed, "malformed", "", "", "", "@#ACME:1.0#@##1##short@@ d") +
             Line(f.level3, "malformed", "", "", "", kLevel3),
         "", 1},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

TEST(FileverShow, JsonForFilesOfEveryKind) {
    TempDir dir;
    const ShowFiles f(dir);
    const std::vector<Answer> answers = {
        {f.ne, 0, Q("signature"), Q("@#ACME:2.10#@ Serial port driver"), JsonOf(kNeRecord), "null", Q("header")},
        {f.lx, 0, Q("signature"), Q(kExtended), JsonOf(kLxRecord), "null", Q("header")},
        {f.plain, 0, Q("signature"), Q("@#OTHER:3.1#@ scanned"), JsonOf(kPlainRecord), "null", Q("bytes"), Offset(5)},
        {f.lan, 0, Q("verstamp"), Q(kLanText), JsonOf(kLanRecord), "null", Q("bytes"), Offset(4)},
        {f.fallback, 0, Q("verstamp"), Q("VerStamp: 7.1 fallback"), JsonOf(kFallbackRecord), "null", Q("bytes"),
         Offset(29)},
        {f.longSignature, 0, Q("signature"), Q(kLongSignature), JsonOf(kLongRecord), "null", Q("bytes"), Offset(1)},
        {f.longLan, 0, Q("verstamp"), Q(kLongLan), JsonOf(kLongLanRecord), "null", Q("bytes"), Offset(0)},
        {.path = f.none, .code = 3, .kind = Q("none"), .error = Q(kNoText)},
        {.path = f.malformed,
         .code = 4,
         .kind = Q("signature"),
         .text = Q("@#ACME:1.0#@##1##short@@ d"),
         .error = Q("malformed version text"),
         .where = Q("bytes"),
         .offset = Offset(2)},
        {.path = f.level3,
         .code = 5,
         .kind = Q("signature"),
         .text = Q(kLevel3),
         .error = Q("extended signature of an unsupported format level"),
         .where = Q("bytes"),
         .offset = Offset(0)},
        {.path = f.missing, .code = 161, .error = Q(kMissing)},
        {.path = dir.Path(), .code = 161, .error = Q("is a directory (use -r)")},
        // The host's EIO, which the library passes on as 5, its own number for
        // an unsupported format level: JSON keeps it apart, as errno.
        {.path = kFailingRead, .error = Q(std::strerror(EIO)), .hostErrno = EIO, .errnoName = "EIO"},
    };
    // With --missing, every file has its line.
    std::vector<std::string> args = {"show", "--json", "--missing"};
    for (const Answer &a : answers)
        args.push_back(a.path);
    const std::string err = Error(f.missing, kMissing) + Error(dir.Path(), "is a directory (use -r)") +
                            Error(kFailingRead, std::strerror(EIO));
    ExpectJson(args, answers, err, 3);
}

// Offsets of texts behind the first 4 GiB of a file, in a sparse file whose
// holes read as zero bytes: each run reads some 4 GiB, a few seconds in the
// sanitized build but minutes under valgrind, whose pass of the end-to-end
// tests leaves it out (the smaller files of the other tests take the same
// paths).
TEST(FileverShow, OffsetsBeyondFourGiB) {
    if (std::getenv("FILEVER_TOOL_WRAPPER") != nullptr)
        GTEST_SKIP() << "reading 4 GiB under FILEVER_TOOL_WRAPPER would outlast the run's time limit";
    constexpr uint64_t kSignatureAt = (uint64_t{1} << 32) + 5;
    constexpr uint64_t kVerStampAt = kSignatureAt + 100;
    const std::string signature = "@#ACME:1.2#@x";
    const std::string verStamp = "VerStamp: 3.4 far";
    TempDir dir;
    const std::string path = dir / "sparse.bin";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string tail = signature + std::string(kVerStampAt - kSignatureAt - signature.size(), '\0') +
                             verStamp + std::string(4096, '\0');
    const bool written = ftruncate(fd, static_cast<off_t>(kSignatureAt)) == 0 &&
                         pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(kSignatureAt)) ==
                             static_cast<ssize_t>(tail.size());
    const int error = errno;
    struct stat st {};
    fstat(fd, &st);
    close(fd);
    if (!written)
        GTEST_SKIP() << "no file of more than 4 GiB in " << dir.Path() << ": " << std::strerror(error);
    if (static_cast<uint64_t>(st.st_blocks) * 512 > (uint64_t{64} << 20))
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no holes in files";

    const Record acme{.ulMajor = 1, .ulMinor = 2, .szVendor = "ACME", .szFileVersion = "1.2", .szDescription = "x"};
    const Answer signatureAnswer{path, 0, Q("signature"), Q(signature), JsonOf(acme), "null", Q("bytes"),
                                 Offset(kSignatureAt)};
    ExpectJson({"show", "--json", path}, {signatureAnswer}, "", 0);
    ExpectJson({"show", "--json", "--all", path},
               {signatureAnswer,
                {path, 0, Q("verstamp"), Q(verStamp),
                 JsonOf({.flFlags = 0x20000000u,
                         .flags = R"(["FV_VERSTAMP_FORMAT"])",
                         .ulMajor = 3,
                         .ulMinor = 4,
                         .szFileVersion = "3.4",
                         .szDescription = " 3.4 far"}),
                 "null", Q("bytes"), Offset(kVerStampAt)}},
               "", 0);
}

// A text that does not parse hides none behind it; a module description in
// plain prose is an answer; --all lists every text, with where it lies.
TEST(FileverShow, EveryTextAndTheFirstThatParses) {
    TempDir dir;
    const std::string two = dir.Write("two.bin", "junk @#A:zz#q\0 more @#ACME:1.0#@ good\0"s);
    const std::string prose = "common library of serial drivers";
    const std::string module = WriteModule({ModuleFormat::kLX, prose, kLxLibraryType});
    const std::string lx = dir.Write("prose.dll", module);
    const std::string stamped = dir.Write("stamped.dll", module + "\0VerStamp: 4.2 requester\0"s);
    const std::size_t stampAt = module.size() + 1;
    const std::string good = Line(two, "signature", "ACME", "1.00", "1.0", "good");
    const std::string description = Line(lx, "description", "", "", "", prose);
    const auto all = [](const std::string &path, const std::string &where, const std::string &fields) {
        return path + "\t" + where + "\t" + fields + "\n";
    };
    const CommandCase cases[] = {
        {{"show", two}, good, "", 0},
        {{"show", lx}, description, "", 0},
        // A text that parses comes before the description.
        {{"show", stamped}, Line(stamped, "verstamp", "", "4.02", "4.2", " 4.2 requester"), "", 0},
        {{"show", "--all", two, lx, stamped},
         all(two, "bytes", "malformed\t\t\t\t@#A:zz#q") + all(two, "bytes", "signature\tACME\t1.00\t1.0\tgood") +
             all(lx, "header", "description\t\t\t\t" + prose) + all(stamped, "header", "description\t\t\t\t" + prose) +
             all(stamped, "bytes", "verstamp\t\t4.02\t4.2\t 4.2 requester"),
         "", 0},
        // Only texts that do not parse: shown with --all, and status 1.
        {{"show", "--all", dir.Write("bad.bin", "@#A:zz#q")}, all(dir / "bad.bin", "bytes", "malformed\t\t\t\t@#A:zz#q"),
         "", 1},
        {{"show", "--all", "--missing", dir.Write("none.txt", "nothing")}, all(dir / "none.txt", "", "none\t\t\t\t"),
         "", 1},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
    const Record acme{.ulMajor = 1, .szVendor = "ACME", .szFileVersion = "1.0", .szDescription = "good"};
    ExpectJson({"show", "--json", two, lx},
               {{two, 0, Q("signature"), Q("@#ACME:1.0#@ good"), JsonOf(acme), "null", Q("bytes"), Offset(20)},
                {lx, 0, Q("description"), Q(prose), "null", "null", Q("header")}},
               "", 0);
    ExpectJson({"show", "--json", "--all", two, stamped},
               {{two, 4, Q("signature"), Q("@#A:zz#q"), "null", Q("malformed version text"), Q("bytes"), Offset(5)},
                {two, 0, Q("signature"), Q("@#ACME:1.0#@ good"), JsonOf(acme), "null", Q("bytes"), Offset(20)},
                {stamped, 0, Q("description"), Q(prose), "null", "null", Q("header")},
                {stamped, 0, Q("verstamp"), Q("VerStamp: 4.2 requester"),
                 JsonOf({.flFlags = 0x20000000u,
                         .flags = R"(["FV_VERSTAMP_FORMAT"])",
                         .ulMajor = 4,
                         .ulMinor = 2,
                         .szFileVersion = "4.2",
                         .szDescription = " 4.2 requester"}),
                 "null", Q("bytes"), Offset(stampAt)}},
               "", 0);
}

// Only plausible texts answer: texts that parse only by chance, as random,
// compressed and program bytes hold them, are kind unlikely. A walk over
// them prints nothing; --all and --malformed list them, --loose takes them
// as answers again.
TEST(FileverShow, PlausibleAnswersOnly) {
    TempDir dir;
    const std::string root = dir / "tree";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    const std::string font = dir.Write("tree/font.ttf", "\0@#\x15!\"/[l(:1.0#@ x\0"s);
    const std::string lib = dir.Write("tree/lib.so", "\0@#.@#/@#0@#1:2.0#@\0"s);
    const std::string good = dir.Write("tree/stamped.bin", "\0@#:1.0#@ junk\0@#ACME Corp.:3.1#@ real\0"s);
    const std::string real = Line(good, "signature", "ACME Corp.", "3.01", "3.1", "real");
    const auto unlikely = [](const std::string &path, const std::string &text) {
        return Line(path, "unlikely", "", "", "", text);
    };
    const std::string fontLine = unlikely(font, "@#\\x15!\"/[l(:1.0#@ x");
    const std::string libLine = unlikely(lib, "@#.@#/@#0@#1:2.0#@");
    const CommandCase cases[] = {
        {{"show", "-r", root}, real, "", 0},
        {{"show", font, lib}, "", "", 1},
        {{"show", "--malformed", "-r", root}, fontLine + libLine + real, "", 0},
        {{"show", "--all", font, good},
         "" + font + "\tbytes\tunlikely\t\t\t\t@#\\x15!\"/[l(:1.0#@ x\n" + good +
             "\tbytes\tunlikely\t\t\t\t@#:1.0#@ junk\n" + good + "\tbytes\tsignature\tACME Corp.\t3.01\t3.1\treal\n",
         "", 0},
        {{"show", "--loose", font, good},
         Line(font, "signature", "\\x15!\"/[l(", "1.00", "1.0", "x") + Line(good, "signature", "", "1.00", "1.0", "junk"),
         "", 0},
        {{"show", "--loose", "-j", "2", "-r", root},
         Line(font, "signature", "\\x15!\"/[l(", "1.00", "1.0", "x") + Line(lib, "signature", ".@#/@#0@#1", "2.00", "2.0", "") +
             Line(good, "signature", "", "1.00", "1.0", "junk"),
         "", 0},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
    ExpectJson({"show", "--json", "--malformed", font},
               {{.path = font,
                 .code = 0,
                 .kind = Q("unlikely"),
                 .text = Q(R"(@#\u0015!\"/[l(:1.0#@ x)"),
                 .error = Q("unlikely version text: it parses, but is no plausible signature"),
                 .where = Q("bytes"),
                 .offset = Offset(1)}},
               "", 1);
}

// A source that cannot be read fails --all only where it fails show: a
// .ENHVERSION attribute too large for its reply hides no text behind it.
TEST(FileverShow, AllAnswersWhereShowAnswers) {
    TempDir dir;
    const std::string both = dir.Write("both.bin", "\0@#ACME:1.2#@ ok\0"s);
    const std::string alone = dir.Write("alone.bin", "no text here");
    const std::string large = "@#ACME:" + std::string(2000, '1');
    for (const std::string &path : {both, alone}) {
        if (!SetUserAttribute(path, ".ENHVERSION", large))
            GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user. attributes: " << std::strerror(errno);
    }
    const std::string tooLarge = Error(alone, std::strerror(ERANGE));
    const CommandCase cases[] = {
        {{"show", both}, Line(both, "signature", "ACME", "1.02", "1.2", "ok"), "", 0},
        {{"show", "--all", both}, both + "\tbytes\tsignature\tACME\t1.02\t1.2\tok\n", "", 0},
        {{"show", alone}, "", tooLarge, 3},
        {{"show", "--all", alone}, "", tooLarge, 3},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

// Control bytes, 0x7F, the backslash and bytes of 0x80 and above, in a name
// and in the text found: escaped in the human form so that every file stays
// one line of six fields, and carried whole through the JSON. E9 85 is no
// UTF-8: the JSON shows it as U+FFFD and keeps the bytes in a base64 twin.
TEST(FileverShow, BytesOfEveryValue) {
    TempDir dir;
    const std::string name = "odd\tname\\\x7f\xe9\x85\n";
    const std::string description = "d\x01\x7f\\q\"\xe9\x85\tz";
    const std::string file = dir.Write(name, "a\0@#ACME:3.4#@ "s + description + "\0"s);
    const std::string noText = dir.Write("\x1b[31mred", "nothing\n");
    const std::string human = dir.Path() + "/odd\\x09name\\x5c\\x7f\xe9\x85\\x0a";
    ExpectCommand({{"show", "--missing", file, noText},
                   Line(human, "signature", "ACME", "3.04", "3.4", "d\\x01\\x7f\\x5cq\"\xe9\x85\\x09z") +
                       Line(dir.Path() + "/\\x1b[31mred", "none", "", "", "", ""),
                   "", 0});

    // The JSON byte for byte; ExpectCommand reads it back as JSON.
    const std::string shown = R"(d\u0001\u007f\\q\")" "\xef\xbf\xbd" R"(\u0009z)";
    const std::string text = "@#ACME:3.4#@ " + description;
    ExpectCommand(
        {{"show", "--json", "--missing", file, noText},
         "{\"path\":\"" + dir.Path() + R"(/odd\u0009name\\\u007f)" "\xef\xbf\xbd" R"(\u000a","path_base64":")" +
             Base64(file) + R"(","code":0,"errno":null,"errno_name":null,"kind":"signature","where":"bytes",)" +
             R"("offset":2,"text":"@#ACME:3.4#@ )" + shown + R"(","text_base64":")" + Base64(text) +
             R"(","record":{"ulFormatLevel":0,"flFlags":0,"flags":[],"ulMajor":3,"ulMinor":4,"ulBuild":0,)" +
             R"("szVendor":"ACME","szDateTime":"","szBuildMachine":"","szASDFeatureID":"","szLanguageCode":"",)" +
             R"("szCountryCode":"","szFixPakVersion":"","szFileVersion":"3.4","szDescription":")" + shown +
             R"(","szDescription_base64":")" + Base64(description) + "\"},\"error\":null}\n" +
             "{\"path\":\"" + dir.Path() + R"(/\u001b[31mred","code":3,"errno":null,"errno_name":null,)" +
             R"("kind":"none","where":null,"offset":null,"text":null,"record":null,"error":")" + kNoText +
             "\"}\n",
         "", 0});
}

std::string Signed(const std::string &vendor) { return "\0@#"s + vendor + ":1.0#@ " + vendor + "\0"s; }

TEST(FileverShow, WalksTrees) {
    TempDir dir;
    const std::string root = dir / "root";
    MakeDir(root);
    MakeDir(root + "/a");
    MakeDir(root + "/a/deeper");
    dir.Write("root/B.txt", Signed("UPPER"));
    dir.Write("root/a/x.bin", Signed("INA"));
    dir.Write("root/a/deeper/y.bin", Signed("DEEP"));
    // Names are sorted per directory, so a/ comes before a-b.bin although
    // '-' sorts before '/'.
    dir.Write("root/a-b.bin", Signed("DASH"));
    dir.Write("root/z.bin", Signed("ZED"));
    // Bytes compare unsigned: 0xE9 after 'z'.
    dir.Write("root/\xe9.bin", Signed("EACUTE"));
    MakeFifo(root + "/fifo");
    const BoundSocket socket(root + "/socket");
    MakeLink("a", root + "/link-to-a");
    MakeLink("z.bin", root + "/link-to-z");
    MakeDir(root + "/empty");

    // A link back up the tree, and one that leads nowhere.
    MakeLink("..", root + "/a/up");
    MakeLink("nowhere", root + "/dangling");
    // A file without a text, met in the walk.
    dir.Write("root/a/plain.txt", "nothing to see\n");

    const auto line = [&](const std::string &path, const std::string &vendor) {
        return Line(root + "/" + path, "signature", vendor, "1.00", "1.0", vendor);
    };
    // -r passes over every symbolic link met on the way, and says nothing of
    // files without a text.
    const std::string tree = line("B.txt", "UPPER") + line("a/deeper/y.bin", "DEEP") + line("a/x.bin", "INA") +
                             line("a-b.bin", "DASH") + line("z.bin", "ZED") + line("\xe9.bin", "EACUTE");
    // -R follows them, but not around the loop, and passes over the link
    // that leads nowhere.
    const std::string followed = line("B.txt", "UPPER") + line("a/deeper/y.bin", "DEEP") + line("a/x.bin", "INA") +
                                 line("a-b.bin", "DASH") + line("link-to-a/deeper/y.bin", "DEEP") +
                                 line("link-to-a/x.bin", "INA") + line("link-to-z", "ZED") + line("z.bin", "ZED") +
                                 line("\xe9.bin", "EACUTE");
    const std::string loops = Error(root + "/a/up", "recursive directory loop") +
                              Error(root + "/link-to-a/up", "recursive directory loop");
    const CommandCase cases[] = {
        {{"show", "-r", root}, tree, "", 0},
        // A trailing slash is not doubled.
        {{"show", "-r", root + "/"}, tree, "", 0},
        {{"show", "-R", root}, followed, loops, 0},
        // Files and trees in the order given; -r changes nothing for a file.
        {{"show", "-r", root + "/z.bin", root + "/a"}, line("z.bin", "ZED") + line("a/deeper/y.bin", "DEEP") +
                                                           line("a/x.bin", "INA"), "", 0},
        // Nothing shown: status 1, and still nothing said.
        {{"show", "-r", root + "/empty"}, "", "", 1},
        // --missing lists the files without a text, with kind none.
        {{"show", "-r", "--missing", root + "/a"}, line("a/deeper/y.bin", "DEEP") +
                                                       Line(root + "/a/plain.txt", "none", "", "", "", "") +
                                                       line("a/x.bin", "INA"), "", 0},
        // A link to a directory, given as a PATH, is that directory.
        {{"show", "-r", root + "/link-to-a"}, Line(root + "/link-to-a/deeper/y.bin", "signature", "DEEP", "1.00", "1.0",
                                                   "DEEP") +
                                                  Line(root + "/link-to-a/x.bin", "signature", "INA", "1.00", "1.0",
                                                       "INA"),
         "", 0},
        // Named, a link is followed, and one that leads nowhere is an error.
        {{"show", "-r", root + "/link-to-z", root + "/dangling"}, line("link-to-z", "ZED"),
         Error(root + "/dangling", "cannot open: dangling symbolic link"), 3},
        // A FIFO given as a PATH is refused, not opened (which would wait).
        {{"show", "-r", root + "/fifo"}, "", Error(root + "/fifo", "cannot open: not a regular file"), 3},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
    ExpectJson({"show", "-r", "--json", "--missing", root + "/a"},
               {{root + "/a/deeper/y.bin", 0, Q("signature"), Q("@#DEEP:1.0#@ DEEP"),
                 JsonOf({.ulMajor = 1, .szVendor = "DEEP", .szFileVersion = "1.0", .szDescription = "DEEP"}), "null",
                 Q("bytes"), Offset(1)},
                {.path = root + "/a/plain.txt", .code = 3, .kind = Q("none"), .error = Q(kNoText)},
                {root + "/a/x.bin", 0, Q("signature"), Q("@#INA:1.0#@ INA"),
                 JsonOf({.ulMajor = 1, .szVendor = "INA", .szFileVersion = "1.0", .szDescription = "INA"}), "null",
                 Q("bytes"), Offset(1)}},
               "", 0);
}

// Read permission is bypassed for root, so a test run as root runs the
// command as the unprivileged user and group 65534.
TEST(FileverShow, DirectoriesAndFilesItMayNotRead) {
    TempDir dir;
    const RunOptions options = WithoutPrivileges();
    const std::string who = WhoRuns(options);
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string root = dir / "root";
    MakeDir(root);
    const std::string open = dir.Write("root/open.bin", Signed("OPEN"));
    MakeDir(root + "/closed");
    dir.Write("root/closed/inside.bin", Signed("INSIDE"));
    const std::string secret = dir.Write("root/secret.bin", Signed("SECRET"));
    ASSERT_EQ(0, chmod(open.c_str(), 0644));
    ASSERT_EQ(0, chmod(secret.c_str(), 0));
    ASSERT_EQ(0, chmod((root + "/closed").c_str(), 0));
    // The scratch directory can be removed only once it is open again.
    const struct Reopen {
        std::string path;
        ~Reopen() { chmod(path.c_str(), 0700); }
    } reopen{root + "/closed"};

    const std::string openLine = Line(open, "signature", "OPEN", "1.00", "1.0", "OPEN");
    ToolRun probe;
    try {
        probe = Filever({"show", open}, options);
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << "cannot run the command as " << who << " here: " << e.what();
    }
    if (probe.out != openLine)
        GTEST_SKIP() << "the command run as " << who << " cannot read " << open
                     << " (its directories are closed to other users); it printed:\n"
                     << probe.out << probe.err;

    const std::string denied = std::strerror(EACCES);
    const std::string err = Error(root + "/closed", "cannot list: " + denied) +
                            Error(secret, "cannot open: " + denied);
    ExpectCommand({{"show", "-r", root}, openLine, err, 3}, options);
    ExpectJson({"show", "--json", "-r", root},
               {{.path = root + "/closed",
                 .error = Q("cannot list: " + denied),
                 .hostErrno = EACCES,
                 .errnoName = "EACCES"},
                {open, 0, Q("signature"), Q("@#OPEN:1.0#@ OPEN"),
                 JsonOf({.ulMajor = 1, .szVendor = "OPEN", .szFileVersion = "1.0", .szDescription = "OPEN"}), "null",
                 Q("bytes"), Offset(1)},
                {.path = secret, .code = 161, .error = Q("cannot open: " + denied)}},
               err, 3, options);
    // A closed directory given as a PATH is reported the same way.
    ExpectCommand({{"show", "-r", root + "/closed"}, "", Error(root + "/closed", "cannot list: " + denied), 3},
                  options);
    // Inside it, even the existence of a name is hidden.
    ExpectCommand({{"show", root + "/closed/inside.bin"}, "",
                   Error(root + "/closed/inside.bin", "cannot open: " + denied), 3},
                  options);
}

// Worker threads share the list of files among them; the output is the
// same, byte for byte, as that of one worker, also when it is larger than
// the blocks in which it is written, and the error lines are the same lines.
TEST(FileverShow, WorkersKeepTheOrder) {
    TempDir dir;
    const std::string root = dir / "tree";
    MakeDir(root);
    for (int d = 0; d < 4; ++d) {
        const std::string sub = "tree/d" + std::to_string(d);
        MakeDir(dir / sub);
        for (int i = 0; i < 120; ++i) {
            const std::string name = sub + "/f" + std::to_string(i);
            switch (i % 5) {
            case 0:
                dir.Write(name, Signed(std::to_string(d * 1000 + i)));
                break;
            case 1:
                dir.Write(name, "nothing\n");
                break;
            case 2:
                dir.Write(name, "\0VerStamp: Unit " + std::to_string(i) + ".2 built today\0"s);
                break;
            case 3:
                dir.Write(name, "x\0@#ACME:1.0#@##1##short@@ d\0"s);
                break;
            default:
                MakeLink("nowhere", dir / name);
                break;
            }
        }
    }
    for (const bool json : {false, true}) {
        // Files without a text are listed too, so that every worker has
        // lines of every kind to write.
        std::vector<std::string> base = {"show", "-r", "--missing"};
        if (json)
            base.push_back("--json");
        const auto run = [&](const std::vector<std::string> &jobs) {
            std::vector<std::string> args = base;
            args.insert(args.end(), jobs.begin(), jobs.end());
            args.push_back(root);
            return Filever(args);
        };
        const ToolRun one = run({"-j", "1"});
        ASSERT_EQ(one.status, 0);
        if (json) {
            EXPECT_GT(one.out.size(), 64u * 1024) << "the output should outgrow a pipe's buffer";
            ReadBackJson(one.out);
        }
        for (const std::vector<std::string> &jobs : {std::vector<std::string>{"-j", "3"},
                                                     std::vector<std::string>{"-j", "8"},
                                                     std::vector<std::string>{"-j", "1000"},
                                                     std::vector<std::string>{}}) {
            SCOPED_TRACE((json ? "--json " : "") + Joined(jobs));
            const ToolRun many = run(jobs);
            EXPECT_FALSE(many.timedOut);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(SortedLines(many.err), SortedLines(one.err));
            EXPECT_EQ(many.status, one.status);
        }
    }
}

}  // namespace

namespace {

// Standard output that refuses every write (/dev/full): every subcommand that
// prints reports it once and ends with status 3, the show workers too.
TEST(FileverCommand, StandardOutputThatRefusesWrites) {
    TempDir dir;
    MakeDir(dir / "tree");
    for (int i = 0; i < 100; ++i)
        dir.Write("tree/f" + std::to_string(i), Signed("V" + std::to_string(i)));
    const std::string tree = dir / "tree";
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"compare", "@#A:1.0#@x", "@#A:1.1#@y"},
        {"pack", "@#A:1.2#@x"},
        {"unpack", "0x80010040"},
        {"make", "--vendor", "ACME", "--revision", "1.4", "--description", "d"},
        {"lint", "@#:1.0#@x"},
        {"show", "-r", "-j", "1", tree},
        {"show", "-r", "-j", "4", tree},
        {"show", "-r", "--json", "-j", "4", tree},
    };
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << std::strerror(errno);
    for (const std::vector<std::string> &args : commands) {
        SCOPED_TRACE("filever " + Joined(args));
        const std::string errPath = dir / "err";
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0) << std::strerror(errno);
        const pid_t pid = SpawnTool(FILEVER_COMMAND_PATH, args, full, err);
        close(err);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0)
            ASSERT_EQ(errno, EINTR);
        std::ifstream in(errPath, std::ios::binary);
        const std::string errText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(errText, "filever: standard output: No space left on device\n");
    }
    close(full);
}

}  // namespace
