// show --archives, run as a script runs it: the members of archives of every
// format looked up as files of their own, archives inside archives, damaged,
// encrypted and endless ones, the read limit, names of every kind, walks and
// worker threads. The archives are written by libarchive's writer.
#include "archive_writer.h"
#include "filever_tool.h"
#include "handmade_archives.h"
#include "module_writer.h"
#include "show_output.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Type = ArchiveEntry::Type;

// The members that the archives hold, one of each kind of answer.
const std::string kNe = WriteModule({ModuleFormat::kNE, "@#ACME:2.10#@ Serial port driver", kNeLibraryFlag});
const std::string kProse = "common library of serial drivers";
const std::string kProseWithStamp =
    WriteModule({ModuleFormat::kLX, kProse, kLxLibraryType}) + "\0VerStamp: 4.2 requester\0"s;
const std::string kPlain = "head\0@#OTHER:3.1#@ scanned\0tail"s;
const std::string kNothing = "nothing to see\n";

std::string Signed(const std::string &vendor) { return "\0@#"s + vendor + ":1.0#@ " + vendor + "\0"s; }

std::string SignedLine(const std::string &path, const std::string &vendor) {
    return Line(path, "signature", vendor, "1.00", "1.0", vendor);
}

ArchiveEntry File(const std::string &name, const std::string &bytes) { return {name, bytes, Type::kFile}; }

// Bytes that no compression shrinks, the same in every run.
std::string Noise(std::size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

void MakeDir(const std::string &path) {
    if (mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("mkdir " + path);
}

// Standard error as expected, each line either whole or, ending in '*', a
// line that begins so: libarchive's own words differ between its versions.
void ExpectErrorLines(const std::string &err, const std::vector<std::string> &lines) {
    std::size_t at = 0;
    for (const std::string &line : lines) {
        const std::size_t end = err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "missing: " << line << "\nin:\n" << err;
        const std::string got = err.substr(at, end - at);
        if (!line.empty() && line.back() == '*')
            EXPECT_EQ(got.substr(0, line.size() - 1), line.substr(0, line.size() - 1)) << got;
        else
            EXPECT_EQ(got, line);
        at = end + 1;
    }
    EXPECT_EQ(err.substr(at), "");
}

TEST(FileverArchives, MembersOfEveryFormat) {
    const std::vector<ArchiveEntry> entries = {
        File("c.bin", kPlain),         File("d.txt", kNothing), {"e.lnk", "c.bin", Type::kSymlink},
        {"lib", "", Type::kDirectory}, File("lib/a.dll", kNe),  File("lib/b.dll", kProseWithStamp),
    };
    const struct {
        ArchiveFormat format;
        const char *name;
    } formats[] = {
        {ArchiveFormat::kZip, "a.zip"},   {ArchiveFormat::kTar, "a.tar"}, {ArchiveFormat::kTarGz, "a.tar.gz"},
        {ArchiveFormat::kTarXz, "a.txz"}, {ArchiveFormat::k7z, "a.7z"},   {ArchiveFormat::kCpio, "a.cpio"},
        {ArchiveFormat::kIso, "a.iso"},
    };
    TempDir dir;
    for (const auto &f : formats) {
        const std::string path = dir.Write(f.name, WriteArchive(f.format, entries));
        const std::string plain = Line(path + ":c.bin", "signature", "OTHER", "3.01", "3.1", "scanned");
        const std::string ne = Line(path + ":lib/a.dll", "signature", "ACME", "2.10", "2.10", "Serial port driver");
        const std::string lx = Line(path + ":lib/b.dll", "verstamp", "", "4.02", "4.2", " 4.2 requester");
        // Directories and links are passed over; a member without a text
        // says nothing unless --missing asks for it.
        ExpectCommand({{"show", "--archives", path}, plain + ne + lx, "", 0});
        ExpectCommand({{"show", "--archives", "--missing", path},
                       plain + Line(path + ":d.txt", "none", "", "", "", "") + ne + lx,
                       "",
                       0});
    }
}

// Formats that libarchive reads: those its writer writes, and those made
// here by hand; a single compressed file is an archive of one member, named
// as the file without its suffix.
TEST(FileverArchives, EveryFormatThatLibarchiveReads) {
    TempDir dir;
    const std::string bytes = Signed("FMT");
    const std::vector<ArchiveEntry> one = {File("m.bin", bytes)};
    const auto written = [&](ArchiveFormat format) {
        try {
            return WriteArchive(format, one);
        } catch (const std::runtime_error &e) {
            ADD_FAILURE() << "libarchive's writer: " << e.what();
            return std::string();
        }
    };
    const struct {
        const char *file;
        std::string archive;
        const char *member;
    } cases[] = {
        {"a.xar", written(ArchiveFormat::kXar), "m.bin"},
        {"a.warc", written(ArchiveFormat::kWarc), "m.bin"},
        {"a.ar", written(ArchiveFormat::kAr), "m.bin"},
        {"a.tar.zst", written(ArchiveFormat::kTarZstd), "m.bin"},
        {"a.tar.bz2", written(ArchiveFormat::kTarBz2), "m.bin"},
        {"a.cpio.gz", written(ArchiveFormat::kCpioGz), "m.bin"},
        {"m.bin.gz", written(ArchiveFormat::kGz), "m.bin"},
        {"m.tgz", written(ArchiveFormat::kGz), "m.tar"},
        {"a.lzh", HandmadeLha("m.bin", bytes), "m.bin"},
        {"a.cab", HandmadeCab("m.bin", bytes), "m.bin"},
        {"a.rar", HandmadeRar("m.bin", bytes), "m.bin"},
        {"a.rpm", HandmadeRpm(WriteArchive(ArchiveFormat::kCpioGz, {File("./m.bin", bytes)})), "./m.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.Write(c.file, c.archive);
        ExpectCommand({{"show", "--archives", path}, SignedLine(path + ":" + c.member, "FMT"), "", 0});
    }
}

// A file is an archive only once libarchive reads an entry of it. One that
// merely begins as an archive or a compressed stream does (512 NUL bytes,
// as a tar archive ends and many disk images begin; the first bytes of an
// lzma, gzip or ZIP stream), and yields no entry, is looked up as a file:
// named, or as a member of an archive.
TEST(FileverArchives, AnArchiveOnlyOnceAnEntryIsRead) {
    TempDir dir;
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"512 NUL bytes", std::string(512, '\0') + Signed("ZERO") + Noise(2000)},
        {"8 KiB of NUL bytes", std::string(8192, '\0') + Signed("ZEROS")},
        {"an lzma header", "\x5d\x00\x00\x80\x00\xff\xff\xff\xff\xff\xff\xff\xff"s + Noise(3000) + Signed("LZMA")},
        {"a gzip header", "\x1f\x8b\x08\x00"s + Noise(100, 3) + Signed("GZ")},
        {"a ZIP local header", "PK\x03\x04"s + std::string(40, '\xff') + Signed("PK")},
        {"a tar header of garbage", "ustar"s + std::string(300, ' ') + Signed("TAR")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Write("data.bin", c.bytes);
        const ToolRun plain = Filever({"show", "--missing", file});
        ASSERT_EQ(plain.status, 0) << plain.err;
        ExpectCommand({{"show", "--archives", file}, plain.out, "", 0});
        const std::string fields = plain.out.substr(file.size());
        for (const ArchiveFormat format : {ArchiveFormat::kZip, ArchiveFormat::kTarGz}) {
            const std::string archive = dir.Write("holder", WriteArchive(format, {File("m", c.bytes)}));
            ExpectCommand({{"show", "--archives", archive}, archive + ":m" + fields, "", 0});
        }
    }
}

// "-" is standard input, read once as one stream: an archive's members, or
// its bytes.
TEST(FileverArchives, StandardInputAsOneStream) {
    TempDir dir;
    RunOptions tar;
    tar.input = dir.Write("in.tar", WriteArchive(ArchiveFormat::kTarXz, {File("a.bin", Signed("IN")),
                                                                         File("b.bin", kNothing)}));
    RunOptions plain;
    plain.input = dir.Write("in.bin", Signed("PLAIN"));
    RunOptions gz;
    gz.input = dir.Write("in.gz", WriteArchive(ArchiveFormat::kGz, {File("x", Signed("GZ"))}));
    ExpectCommand({{"show", "--archives", "--missing", "-"},
                   SignedLine("-:a.bin", "IN") + Line("-:b.bin", "none", "", "", "", ""),
                   "",
                   0},
                  tar);
    ExpectCommand({{"show", "--archives", "-"}, SignedLine("-", "PLAIN"), "", 0}, plain);
    ExpectCommand({{"show", "-"}, SignedLine("-", "PLAIN"), "", 0}, plain);
    ExpectCommand({{"show", "--all", "-"}, "-\tbytes\tsignature\tPLAIN\t1.00\t1.0\tPLAIN\n", "", 0}, plain);
    ExpectCommand({{"show", "--archives", "-"}, SignedLine("-:-", "GZ"), "", 0}, gz);
    ExpectCommand({{"show", "--archives", "-"}, "", "", 1});
    // A ZIP or a 7-Zip archive is read ahead into memory, and read from
    // there as a file is; one larger than the archive memory is read by its
    // local headers, or (7-Zip) looked up as plain bytes.
    RunOptions zip;
    zip.input = dir.Write("in.zip", WriteArchive(ArchiveFormat::kZip, {File("z.bin", Signed("ZIP")),
                                                                       File("pad", Noise(4000))}));
    RunOptions sevenZip;
    sevenZip.input = dir.Write("in.7z", WriteArchive(ArchiveFormat::k7z, {File("s.bin", Signed("SEVEN")),
                                                                          File("pad", Noise(4000))},
                                                     "7zip:compression=store"));
    ExpectCommand({{"show", "--archives", "-"}, SignedLine("-:z.bin", "ZIP"), "", 0}, zip);
    ExpectCommand({{"show", "--archives", "-"}, SignedLine("-:s.bin", "SEVEN"), "", 0}, sevenZip);
    ExpectCommand({{"show", "--archives", "--archive-memory=1K", "-"},
                   SignedLine("-:z.bin", "ZIP"),
                   "filever: -: warning: a ZIP archive of more than the archive memory (1024 bytes): read by its "
                   "local headers\n",
                   0},
                  zip);
    ExpectCommand({{"show", "--archives", "--archive-memory=1K", "-"},
                   SignedLine("-", "SEVEN"),
                   "filever: -: warning: a 7-Zip archive of more than the archive memory (1024 bytes): looked up "
                   "as plain bytes\n",
                   0},
                  sevenZip);
}

// The attributes that a tar archive keeps of a file (tar --xattrs):
// user..ENHVERSION and user..VERSION are the member's attribute sources, as
// they are a file's, ranked the same: .ENHVERSION before the bytes, .VERSION
// behind them.
TEST(FileverArchives, AMembersAttributesAreItsSources) {
    TempDir dir;
    // The value as the file system keeps it: five 16-bit words (multi-valued,
    // code page 0, one entry, text, its length), then the text.
    const auto value = [](const std::string &text) {
        std::string v = "\xdf\xff\x00\x00\x01\x00\xfd\xff"s;
        v += static_cast<char>(text.size());
        v += '\0';
        return v + text;
    };
    const std::string enh = value("@#ENH:2.0#@ attribute");
    const std::string old = value("@#OLD:3.0#@ old attribute");
    const struct {
        const char *what;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> xattrs;
    } cases[] = {
        {".ENHVERSION before the bytes", Signed("BYTES"), {{"user..ENHVERSION", enh}}},
        {"the bytes before .VERSION", Signed("BYTES"), {{"user..VERSION", old}}},
        {".VERSION where the bytes hold none", kNothing, {{"user..VERSION", old}, {"user.other", "x"}}},
        {"both", kNothing, {{"user..VERSION", old}, {"user..ENHVERSION", enh}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Write("member", c.bytes);
        bool kept = true;
        for (const auto &[name, v] : c.xattrs)
            kept = kept && SetUserAttribute(file, name.substr(5), v);
        if (!kept)
            GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user. attributes";
        ArchiveEntry entry = File("m", c.bytes);
        entry.xattrs = c.xattrs;
        const std::string tar = dir.Write("attrs.tar", WriteArchive(ArchiveFormat::kTar, {entry}));
        for (const bool all : {false, true}) {
            std::vector<std::string> args = {"show", "--json", "--missing"};
            if (all)
                args.push_back("--all");
            args.push_back(file);
            const ToolRun asFile = Filever(args);
            args.back() = tar;
            args.insert(args.begin() + 1, "--archives");
            const ToolRun asMember = Filever(args);
            std::string expected = asFile.out;
            const std::string path = "\"path\":\"" + file + "\"";
            for (std::size_t at = expected.find(path); at != std::string::npos; at = expected.find(path, at))
                expected.replace(at, path.size(),
                                 "\"path\":\"" + tar + ":m\",\"archive\":\"" + tar + "\",\"archives\":[\"" + tar +
                                     "\"],\"member\":\"m\"");
            // --all hands a member's attribute texts before its bytes'.
            const auto lines = [all](const std::string &out) {
                std::vector<std::string> split;
                for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
                    split.push_back(out.substr(at, end - at));
                if (all)
                    std::sort(split.begin(), split.end());
                return split;
            };
            EXPECT_EQ(lines(asMember.out), lines(expected)) << (all ? "--all" : "");
            EXPECT_EQ(asMember.status, asFile.status);
        }
        std::filesystem::remove(file);
    }
}

// A member's answer is that of a file of the same bytes, although the
// stream hands its texts over in the order of its one pass: a module
// description far behind other texts among the bytes, which the pass
// reaches after them, still ranks where the file's cascade puts it.
TEST(FileverArchives, AMemberAnswersAsAFileOfTheSameBytes) {
    const auto lx = [](const std::string &description, const std::string &before, const std::string &behind = "") {
        return WriteModule({ModuleFormat::kLX, description, kLxLibraryType}, before + std::string(200000, '\0')) +
               behind;
    };
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"a signature as description, behind another among the bytes",
         lx("@#HDR:2.0#@ header", "\0@#BYTES:1.0#@ bytes\0"s)},
        {"a prose description behind a VerStamp text", lx("plain prose", "\0VerStamp: 1.5 stamp\0"s)},
        {"a description that parses but is no signature, behind a VerStamp text",
         lx("VerStamp: 3.0 header", "\0VerStamp: 1.5 stamp\0"s)},
        {"a prose description before a signature among the bytes", lx("plain prose", "", "\0@#BYTES:1.0#@ b\0"s)},
        {"a malformed description behind a malformed signature", lx("@#HDR:zz#q", "\0@#A:yy#q\0"s)},
        {"an NE description and a VerStamp text behind it",
         WriteModule({ModuleFormat::kNE, "@#NE:1.2#@ ne", kNeLibraryFlag}) + "\0VerStamp: 9.9 late\0"s},
        {"a malformed signature, a VerStamp text, a good signature", "\0@#A:zz#q\0VerStamp: 1.1 v\0@#GOOD:1.0#@ g\0"s},
        {"a signature far into the member", std::string(200000, 'x') + Signed("FAR")},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Write("member", c.bytes);
        const std::string zip = dir.Write("one.zip", WriteArchive(ArchiveFormat::kZip, {File("m", c.bytes)}));
        const ToolRun asFile = Filever({"show", "--json", "--missing", file});
        const ToolRun asMember = Filever({"show", "--json", "--missing", "--archives", zip});
        std::string expected = asFile.out;
        const std::string path = "{\"path\":\"" + file + "\"";
        ASSERT_EQ(expected.rfind(path, 0), 0u) << expected;
        expected.replace(0, path.size(),
                         "{\"path\":\"" + zip + ":m\",\"archive\":\"" + zip + "\",\"archives\":[\"" + zip +
                             "\"],\"member\":\"m\"");
        EXPECT_EQ(asMember.out, expected);
        std::string err = asFile.err;
        if (!err.empty())
            err.replace(0, ("filever: " + file).size(), "filever: " + zip + ":m");
        EXPECT_EQ(asMember.err, err);
        EXPECT_EQ(asMember.status, asFile.status);
    }
}

// --all on a member lists its texts in the order in which its one pass
// finds them, a VerStamp text early in the member before the signatures
// far behind it; a file lists them source by source.
TEST(FileverArchives, EveryTextOfAMemberInTheOrderOfThePass) {
    TempDir dir;
    const std::string bytes =
        "\0VerStamp: 1.1 early\0"s + std::string(300000, 'x') + "\0@#ACME:2.0#@ later\0 @#A:zz#q\0"s;
    const std::string file = dir.Write("m", bytes);
    const std::string zip = dir.Write("t.zip", WriteArchive(ArchiveFormat::kZip, {File("m", bytes)}));
    const auto all = [](const std::string &path, const std::string &fields) {
        return path + "\tbytes\t" + fields + "\n";
    };
    const std::string stamp = "verstamp\t\t1.01\t1.1\t 1.1 early";
    const std::string signature = "signature\tACME\t2.00\t2.0\tlater";
    const std::string malformed = "malformed\t\t\t\t@#A:zz#q";
    ExpectCommand({{"show", "--all", file}, all(file, signature) + all(file, malformed) + all(file, stamp), "", 0});
    ExpectCommand({{"show", "--all", "--archives", zip},
                   all(zip + ":m", stamp) + all(zip + ":m", signature) + all(zip + ":m", malformed),
                   "",
                   0});
    const Record stampRecord{.flFlags = 0x20000000u,
                             .flags = R"(["FV_VERSTAMP_FORMAT"])",
                             .ulMajor = 1,
                             .ulMinor = 1,
                             .szFileVersion = "1.1",
                             .szDescription = " 1.1 early"};
    const Record acme{.ulMajor = 2, .szVendor = "ACME", .szFileVersion = "2.0", .szDescription = "later"};
    ExpectJson({"show", "--json", "--all", "--archives", zip},
               {{zip + ":m", 0, Q("verstamp"), Q("VerStamp: 1.1 early"), JsonOf(stampRecord), "null", Q("bytes"),
                 Offset(1), Q(zip), Q("m")},
                {zip + ":m", 0, Q("signature"), Q("@#ACME:2.0#@ later"), JsonOf(acme), "null", Q("bytes"),
                 Offset(bytes.find("@#ACME")), Q(zip), Q("m")},
                {zip + ":m", 4, Q("signature"), Q("@#A:zz#q"), "null", Q("malformed version text"), Q("bytes"),
                 Offset(bytes.find("@#A:")), Q(zip), Q("m")}},
               "", 0);
}

// Archives inside archives are looked into down to --depth levels: a ZIP
// and a 7-Zip archive inside another are read from memory, as a file is;
// below the depth an archive is a member like any other, its bytes
// searched as they are.
TEST(FileverArchives, ArchivesInsideArchives) {
    TempDir dir;
    const std::string deep =
        WriteArchive(ArchiveFormat::kZip, {File("deepest.bin", Signed("DEEP"))}, "zip:compression=store");
    const std::string inner =
        WriteArchive(ArchiveFormat::kTarGz, {File("x.dll", kNe), File("deep.zip", deep), File("none.txt", kNothing)});
    const std::string onlyDirectory = WriteArchive(ArchiveFormat::kTar, {{"empty", "", Type::kDirectory}});
    const std::string sevenZip =
        WriteArchive(ArchiveFormat::k7z, {File("s.bin", Signed("STORED"))}, "7zip:compression=store");
    const std::string outer = dir.Write(
        "outer.zip", WriteArchive(ArchiveFormat::kZip, {File("a.bin", Signed("FIRST")), File("inner.tar.gz", inner),
                                                        File("empty.tar", onlyDirectory), File("inner.7z", sevenZip)}));
    const std::string in = outer + ":inner.tar.gz";
    const std::string first = SignedLine(outer + ":a.bin", "FIRST");
    const std::string dll = Line(in + ":x.dll", "signature", "ACME", "2.10", "2.10", "Serial port driver");
    const std::string none = Line(in + ":none.txt", "none", "", "", "", "");
    // An archive without regular members is one without a text; a tar of
    // nothing but a directory yields an entry, and so is an archive.
    const std::string empty = Line(outer + ":empty.tar", "none", "", "", "", "");
    const struct {
        std::vector<std::string> depth;
        std::string out;
    } cases[] = {
        {{},
         first + dll + SignedLine(in + ":deep.zip:deepest.bin", "DEEP") + none + empty +
             SignedLine(outer + ":inner.7z:s.bin", "STORED")},
        {{"--depth=1"},
         first + dll + SignedLine(in + ":deep.zip", "DEEP") + none + empty +
             SignedLine(outer + ":inner.7z:s.bin", "STORED")},
        {{"--depth", "0"},
         first + Line(outer + ":inner.tar.gz", "none", "", "", "", "") +
             Line(outer + ":empty.tar", "none", "", "", "", "") + SignedLine(outer + ":inner.7z", "STORED")},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"show", "--archives", "--missing"};
        args.insert(args.end(), c.depth.begin(), c.depth.end());
        args.push_back(outer);
        ExpectCommand({args, c.out, "", 0});
    }
    // A member names its archive: for a member of a nested archive, the
    // chain of archives from the outside in.
    const Record deepRecord{.ulMajor = 1, .szVendor = "DEEP", .szFileVersion = "1.0", .szDescription = "DEEP"};
    ExpectJson({"show", "--json", "--archives", "--depth=1", outer},
               {{outer + ":a.bin", 0, Q("signature"), Q("@#FIRST:1.0#@ FIRST"),
                 JsonOf({.ulMajor = 1, .szVendor = "FIRST", .szFileVersion = "1.0", .szDescription = "FIRST"}), "null",
                 Q("bytes"), Offset(1), Q(outer), Q("a.bin")},
                {.path = in + ":x.dll",
                 .kind = Q("signature"),
                 .text = Q("@#ACME:2.10#@ Serial port driver"),
                 .record = JsonOf({.ulMajor = 2,
                                   .ulMinor = 10,
                                   .szVendor = "ACME",
                                   .szFileVersion = "2.10",
                                   .szDescription = "Serial port driver"}),
                 .where = Q("header"),
                 .archive = Q(in),
                 .member = Q("x.dll"),
                 .archives = "[" + Q(outer) + "," + Q("inner.tar.gz") + "]"},
                {.path = in + ":deep.zip",
                 .kind = Q("signature"),
                 .text = Q("@#DEEP:1.0#@ DEEP"),
                 .record = JsonOf(deepRecord),
                 .where = Q("bytes"),
                 .offset = Offset(deep.find("@#DEEP")),
                 .archive = Q(in),
                 .member = Q("deep.zip"),
                 .archives = "[" + Q(outer) + "," + Q("inner.tar.gz") + "]"},
                {.path = outer + ":inner.7z:s.bin",
                 .kind = Q("signature"),
                 .text = Q("@#STORED:1.0#@ STORED"),
                 .record =
                     JsonOf({.ulMajor = 1, .szVendor = "STORED", .szFileVersion = "1.0", .szDescription = "STORED"}),
                 .where = Q("bytes"),
                 .offset = Offset(1),
                 .archive = Q(outer + ":inner.7z"),
                 .member = Q("s.bin"),
                 .archives = "[" + Q(outer) + "," + Q("inner.7z") + "]"}},
               "", 0);
}

// A self-extracting program inside an archive (a program with a ZIP
// appended) is looked up as a file of its bytes, and its appended archive
// read from memory, its members behind the program's own line, for a DOS
// program and an ELF one alike. One too large for the archive memory is
// looked up as bytes alone, and a warning says that its ZIP was not read.
TEST(FileverArchives, SelfExtractingProgramsInsideArchives) {
    TempDir dir;
    const std::string zip = WriteArchive(ArchiveFormat::kZip, {File("inner.bin", Signed("INNER"))});
    const std::string dos = "MZ" + Signed("STUB") + Noise(3000) + zip;
    // An ELF program whose section header table (none) would stand at its
    // 2000th byte, where its image ends.
    std::string elf = "\x7f" "ELF\x02\x01\x01"s + std::string(57, '\0') + Noise(2000 - 64);
    elf[0x28] = static_cast<char>(2000 & 0xFF);
    elf[0x29] = static_cast<char>(2000 >> 8);
    elf += zip;
    const std::string tar = dir.Write(
        "setup.tar", WriteArchive(ArchiveFormat::kTar, {File("setup.exe", dos), File("setup.elf", elf),
                                                        File("after.bin", Signed("AFTER"))}));
    ExpectCommand({{"show", "--archives", tar},
                   SignedLine(tar + ":setup.exe", "STUB") + SignedLine(tar + ":setup.exe:inner.bin", "INNER") +
                       SignedLine(tar + ":setup.elf:inner.bin", "INNER") + SignedLine(tar + ":after.bin", "AFTER"),
                   "",
                   0});
    ExpectCommand({{"show", "--archives", "--archive-memory=2K", tar},
                   SignedLine(tar + ":setup.exe", "STUB") + SignedLine(tar + ":after.bin", "AFTER"),
                   "filever: " + tar + ":setup.exe: warning: the ZIP archive appended to this program not read: the "
                   "program is " + std::to_string(dos.size()) + " bytes, more than the archive memory left (2048 bytes)\n"
                   "filever: " + tar + ":setup.elf: warning: the ZIP archive appended to this program not read: the "
                   "program is " + std::to_string(elf.size()) + " bytes, more than the archive memory left (2048 bytes)\n",
                   0});
}

// diff --archives and show --sbom take the bounds of --archives as show
// does: at --depth=0 a ZIP inside a ZIP is a member like any other, its
// bytes compared and searched as they are.
TEST(FileverArchives, DiffAndTheSbomTakeTheBounds) {
    TempDir dir;
    const auto release = [&dir](const std::string &name, const std::string &version) {
        const std::string inner = WriteArchive(ArchiveFormat::kZip, {File("m.bin", "\0@#M:"s + version + "#@ m\0"s)},
                                               "zip:compression=store");
        return dir.Write(name, WriteArchive(ArchiveFormat::kZip, {File("inner.zip", inner)}, "zip:compression=store"));
    };
    const std::string before = release("old.zip", "1.0");
    const std::string after = release("new.zip", "2.0");
    const std::string summary = "filever: diff: up 1, down 0, vendor 0, text 0, unstamped 0, gained 0, lost 0, added 0, "
                                "removed 0, same 0\n";
    ExpectCommand({{"diff", "--archives", before, after}, "up\tinner.zip:m.bin\tM 1.00\tM 2.00\n", summary, 1});
    ExpectCommand({{"diff", "--archives", "--depth", "0", "--archive-memory=1M", "--archive-limit=1M", before, after},
                   "up\tinner.zip\tM 1.00\tM 2.00\n",
                   summary,
                   1});
    ExpectQuietRun({"diff", "--archives", "--depth=17", before, after},
                   Usage("diff: --depth needs a number of levels, 0 to 16"), 2);
    const ToolRun deep = Filever({"show", "--archives", "--sbom=cyclonedx", before});
    const ToolRun flat = Filever({"show", "--archives", "--sbom=cyclonedx", "--depth=0", before});
    EXPECT_NE(deep.out.find("\"name\":\"inner.zip:m.bin\""), std::string::npos) << deep.out;
    EXPECT_EQ(flat.out.find("m.bin"), std::string::npos) << flat.out;
    EXPECT_NE(flat.out.find("\"inner.zip\""), std::string::npos) << flat.out;
    EXPECT_EQ(flat.status, 0) << flat.err;
}

// A ZIP of Debian packages: ar archives holding compressed tar archives,
// each read as it is unpacked, two levels below the ZIP. ar writes modes
// without a file type, and keeps its symbol table as an entry.
TEST(FileverArchives, DebianPackagesInsideAZip) {
    TempDir dir;
    const auto deb = [](const std::string &vendor) {
        return WriteArchive(ArchiveFormat::kAr,
                            {File("debian-binary", "2.0\n"),
                             File("control.tar.xz", WriteArchive(ArchiveFormat::kTarXz, {File("./control", kNothing)})),
                             File("data.tar.xz", WriteArchive(ArchiveFormat::kTarXz,
                                                              {{"./usr", "", Type::kDirectory},
                                                               File("./usr/bin/tool", Signed(vendor))}))});
    };
    const std::string zip =
        dir.Write("debs.zip", WriteArchive(ArchiveFormat::kZip, {File("a.deb", deb("ADEB")), File("b.deb", deb("BDEB"))}));
    ExpectCommand({{"show", "--archives", zip},
                   SignedLine(zip + ":a.deb:data.tar.xz:./usr/bin/tool", "ADEB") +
                       SignedLine(zip + ":b.deb:data.tar.xz:./usr/bin/tool", "BDEB"),
                   "",
                   0});
    // A static library as ar writes it: a symbol table "/", and members
    // whose modes hold no file type.
    std::string library = "!<arch>\n";
    const auto arMember = [&library](const std::string &name, const std::string &mode, const std::string &bytes) {
        char header[61];
        std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0",
                      mode.c_str(), bytes.size());
        library += std::string(header, 60) + bytes + (bytes.size() % 2 != 0 ? "\n" : "");
    };
    arMember("/", "0", std::string(8, '\0'));
    arMember("a.o/", "644", Signed("OBJ"));
    arMember("b.o/", "100644", Signed("OBJB"));
    const std::string a = dir.Write("libx.a", library);
    ExpectCommand({{"show", "--archives", a}, SignedLine(a + ":a.o", "OBJ") + SignedLine(a + ":b.o", "OBJB"), "", 0});
}

// An archive whose members hold no text, or that holds no regular member,
// is a file without a text: an error when named, quiet in a walk, listed
// with --missing (by its members when it has some).
TEST(FileverArchives, ArchivesWithoutAText) {
    TempDir dir;
    const std::string none =
        dir.Write("none.zip", WriteArchive(ArchiveFormat::kZip, {File("a.txt", kNothing), File("b.txt", kNothing)}));
    const std::string empty = dir.Write("empty.tar", WriteArchive(ArchiveFormat::kTar, {{"d", "", Type::kDirectory}}));
    const CommandCase cases[] = {
        {{"show", "--archives", none, empty}, "", "", 1},
        {{"show", "--archives", "--missing", none, empty},
         Line(none + ":a.txt", "none", "", "", "", "") + Line(none + ":b.txt", "none", "", "", "", "") +
             Line(empty, "none", "", "", "", ""),
         "", 1},
        {{"show", "-r", "--archives", dir.Path()}, "", "", 1},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
    ExpectJson({"show", "--json", "--archives", none, empty}, {}, "", 1);
}

// Damaged, truncated and encrypted archives and members, the read limit,
// and members too long to tell whether they are archives: each an error
// line in words, status 3, and the walk goes on with the next member or
// file where it can. An archive whose reading stops says why, and how many
// of its members were not read where its index tells (a ZIP's central
// directory), else from which byte of its stream on.
TEST(FileverArchives, MembersThatCannotBeRead) {
    TempDir dir;
    const std::string good = dir.Write("good.bin", Signed("NEXT"));
    const std::string stored = "zip:compression=store";
    const std::string pair = WriteArchive(
        ArchiveFormat::kZip, {File("first.bin", Signed("ONE") + Noise(4000)), File("second.bin", Noise(4000))}, stored);
    const std::string truncated = dir.Write("truncated.zip", pair.substr(0, pair.size() / 2 + 1000));
    // A byte of the first member's deflated data flipped: it no longer
    // inflates to what its checksum says, and the next member still reads.
    // What it inflated to is looked up all the same.
    std::string flippedBytes = WriteArchive(
        ArchiveFormat::kZip, {File("bad.bin", Noise(3000) + Signed("BAD")), File("fine.bin", Signed("FINE"))});
    flippedBytes[flippedBytes.find("bad.bin") + 7 + 100] ^= 0x55;
    const std::string flipped = dir.Write("flipped.zip", flippedBytes);
    // Cut within its second member; one shorter than libarchive reads to
    // recognise the archive in it cannot even be opened.
    const std::string tarGz = WriteArchive(ArchiveFormat::kTarGz, {File("a.bin", Signed("A") + Noise(60000, 1)),
                                                                   File("b.bin", Noise(60000, 2) + Signed("B"))});
    const std::string cutTarGz = dir.Write("cut.tar.gz", tarGz.substr(0, tarGz.size() - 5000));

    // At the limit: a member that ends there is read whole, the next one
    // is cut, and nothing behind that is read.
    const std::string limited = dir.Write(
        "limited.zip", WriteArchive(ArchiveFormat::kZip,
                                    {File("exact.bin", Noise(1024)), File("over.bin", Noise(10) + Signed("OVER")),
                                     File("behind.bin", Signed("BEHIND"))},
                                    stored));
    // Inside a nested archive the bytes read for it count too.
    const std::string nestedLimit = dir.Write(
        "nested.zip",
        WriteArchive(ArchiveFormat::kZip,
                     {File("in.tar", WriteArchive(ArchiveFormat::kTar, {File("m.bin", Noise(200000) + Signed("M"))})),
                      File("after.bin", Signed("AFTER"))},
                     stored));
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> err;
    } cases[] = {
        {{truncated, good},
         SignedLine(truncated + ":first.bin", "ONE") + SignedLine(good, "NEXT"),
         {"filever: " + truncated + ":second.bin: cannot read member: *",
          "filever: " + truncated + ": cannot read on behind second.bin: the rest from byte 5178 on not read"}},
        {{flipped, good},
         SignedLine(flipped + ":bad.bin", "BAD") + SignedLine(flipped + ":fine.bin", "FINE") + SignedLine(good, "NEXT"),
         {"filever: " + flipped + ":bad.bin: damaged: ZIP bad CRC*"}},
        {{cutTarGz, good},
         SignedLine(cutTarGz + ":a.bin", "A") + SignedLine(good, "NEXT"),
         {"filever: " + cutTarGz + ":b.bin: cannot read member: *",
          "filever: " + cutTarGz + ": cannot read on behind b.bin: the rest from byte 65536 on not read"}},
        {{"--archive-limit", "1K", limited},
         "",
         {"filever: " + limited + ":over.bin: cut: archive read limit of 1024 bytes reached",
          "filever: " + limited + ": archive read limit of 1024 bytes reached: 1 member not read"}},
        {{"--archive-limit=100K", nestedLimit, good},
         SignedLine(good, "NEXT"),
         {"filever: " + nestedLimit + ":in.tar:m.bin: cut: archive read limit of 102400 bytes reached",
          "filever: " + nestedLimit + ":in.tar: archive read limit of 102400 bytes reached: the rest from byte 512 on not read",
          "filever: " + nestedLimit + ": archive read limit of 102400 bytes reached: 1 member not read"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"show", "--archives"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE("filever " + Joined(args));
        const ToolRun run = Filever(args);
        EXPECT_EQ(run.out, c.out);
        ExpectErrorLines(run.err, c.err);
        EXPECT_EQ(run.status, 3);
    }

    // A tar archive damaged from a header to its end has no header to read
    // on from: all from the damage on is lost, and said so, in JSON too as
    // the archive's error.
    const std::string tarBytes = WriteArchive(ArchiveFormat::kTar, {File("a.bin", Signed("A")), File("b.bin", Signed("B"))});
    const std::size_t damage = tarBytes.find("b.bin");
    const std::string ruined = dir.Write("ruined.tar", tarBytes.substr(0, damage) + Noise(20000, 3));
    const std::string rest = ": the rest from byte " + std::to_string(damage) + " on not read";
    ToolRun run = Filever({"show", "--archives", ruined});
    EXPECT_EQ(run.out, SignedLine(ruined + ":a.bin", "A"));
    ExpectErrorLines(run.err, {"filever: " + ruined + ": cannot read archive: *"});
    EXPECT_TRUE(run.err.ends_with(rest + "\n")) << run.err;
    EXPECT_EQ(run.status, 3);
    run = Filever({"show", "--archives", "--json", ruined});
    EXPECT_NE(run.out.find("{\"path\":\"" + ruined + "\",\"code\":null,\"errno\":5,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(rest + "\"}\n"), std::string::npos) << run.out;
}

// Every byte decompressed for an archive counts against its limit, those of
// a member passed over too: a member whose answer comes with its first
// bytes is read no further for its answer, but its rest is decompressed to
// reach the next member, and counted, whatever the compression. A member
// that the limit cuts keeps the text found before the cut.
TEST(FileverArchives, TheLimitCountsEveryByteDecompressed) {
    TempDir dir;
    const std::vector<ArchiveEntry> bomb = {File("early.bin", Signed("EARLY") + std::string(std::size_t{32} << 20, '\0')),
                                            File("after.bin", Signed("AFTER"))};
    // The rest of a tar stream is not read from where the limit stops it
    // (lz4's first block is more than the limit: from early.bin's data on);
    // a 7-Zip header counts the members left.
    const struct {
        ArchiveFormat format;
        std::string rest;
    } formats[] = {{ArchiveFormat::kTarZstd, "the rest from byte 1048576 on"},
                   {ArchiveFormat::kTarGz, "the rest from byte 1048576 on"},
                   {ArchiveFormat::kTarXz, "the rest from byte 1048576 on"},
                   {ArchiveFormat::kTarBz2, "the rest from byte 1048576 on"},
                   {ArchiveFormat::kTarLz4, "the rest from byte 512 on"},
                   {ArchiveFormat::k7z, "1 member"}};
    for (const auto &[format, rest] : formats) {
        const std::string path = dir.Write("bomb", WriteArchive(format, bomb));
        SCOPED_TRACE(path);
        ExpectCommand({{"show", "--archives", "--archive-limit=1M", path},
                       SignedLine(path + ":early.bin", "EARLY"),
                       Error(path, "archive read limit of 1048576 bytes reached: " + rest + " not read"),
                       3});
        ExpectCommand({{"show", "--archives", path},
                       SignedLine(path + ":early.bin", "EARLY") + SignedLine(path + ":after.bin", "AFTER"),
                       "",
                       0});
    }
    // A VerStamp text answers only once no signature can follow it.
    const std::string stamp = "\0VerStamp: 1.1 early\0"s + Noise(std::size_t{2} << 20);
    const std::string zip =
        dir.Write("cut.zip", WriteArchive(ArchiveFormat::kZip, {File("m", stamp)}, "zip:compression=store"));
    ExpectCommand({{"show", "--archives", "--archive-limit=1M", zip},
                   Line(zip + ":m", "verstamp", "", "1.01", "1.1", " 1.1 early"),
                   Error(zip + ":m", "cut: archive read limit of 1048576 bytes reached"),
                   3});
}

// Sparse holes cost no decompression and count apart from the limit: a
// member of 768 KiB of hole and 300 KiB of data is read whole under a limit
// of 1 MiB, the text behind the hole at its offset. Holes beyond what the
// walk may hand on (as many bytes as the limit) end that member's lookup at
// the hole, with a warning, and the archive is read on.
TEST(FileverArchives, SparseHolesCountApart) {
    TempDir dir;
    const std::size_t hole = std::size_t{768} << 10;
    std::string bytes(4096, 'd');
    bytes += std::string(hole, '\0') + Noise(300 << 10) + Signed("SPARSE");
    const auto dataAt = static_cast<int64_t>(4096 + hole);
    const std::vector<ArchiveEntry> entries = {
        {"sparse.img", bytes, Type::kFile, {{0, 4096}, {dataAt, static_cast<int64_t>(bytes.size()) - dataAt}}},
        File("after.bin", Signed("AFTER"))};
    const std::string tar = dir.Write("sparse.tar", WriteArchive(ArchiveFormat::kTar, entries));
    ASSERT_LT(tar.size(), bytes.size());
    const std::string tarGz = dir.Write("sparse.tar.gz", WriteArchive(ArchiveFormat::kTarGz, entries));
    for (const std::string &path : {tar, tarGz}) {
        SCOPED_TRACE(path);
        const ToolRun run = Filever({"show", "--archives", "--json", "--archive-limit=1M", path});
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("\"offset\":" + std::to_string(bytes.find("@#SPARSE")) +
                               ",\"text\":\"@#SPARSE:1.0#@ SPARSE\""),
                  std::string::npos)
            << run.out;
        ExpectCommand({{"show", "--archives", "--archive-limit=700K", path},
                       SignedLine(path + ":after.bin", "AFTER"),
                       "filever: " + path + ":sparse.img: warning: not looked at from byte 4096 on: a sparse hole of " +
                           std::to_string(hole) + " bytes, more than the holes left to hand on\n",
                       0});
    }
}

// The memory that an xz or lzma stream's decoder would take is checked
// against --archive-memory from the dictionary size its header declares,
// before any is taken: a stream of a few bytes that asks for 1.5 GiB is
// refused at once, in words, as a file or a member.
TEST(FileverArchives, DecoderMemoryIsCheckedBeforeDecoding) {
    TempDir dir;
    const std::string xz = dir.Write("huge.xz", HandmadeXzStart(37));
    const std::string lzma = dir.Write("huge.lzma", HandmadeLzmaStart(0x60000000u));
    const std::string zip = dir.Write("huge.zip", WriteArchive(ArchiveFormat::kZip, {File("m.lzma", HandmadeLzmaStart(0x60000000u)),
                                                                                    File("after.bin", Signed("AFTER"))}));
    const auto says = [](const std::string &err, const std::string &path, const std::string &kind) {
        const std::string front = "filever: " + path + ": " + kind + " stream needs ";
        EXPECT_EQ(err.rfind(front, 0), 0u) << err;
        EXPECT_NE(err.find(" bytes of decoder memory, more than the 268435456 bytes left it (--archive-memory)\n"),
                  std::string::npos)
            << err;
    };
    ToolRun run = Filever({"show", "--archives", xz});
    says(run.err, xz, "xz");
    EXPECT_EQ(run.status, 3);
    run = Filever({"show", "--archives", lzma});
    says(run.err, lzma, "lzma");
    EXPECT_EQ(run.status, 3);
    run = Filever({"show", "--archives", zip});
    EXPECT_EQ(run.out, SignedLine(zip + ":after.bin", "AFTER"));
    says(run.err, zip + ":m.lzma", "lzma");
    EXPECT_EQ(run.status, 3);
    // A real one: xz -9 takes a dictionary of 64 MiB.
    const std::string tarXz = dir.Write(
        "nine.tar.xz", WriteArchive(ArchiveFormat::kTarXz, {File("m.bin", Signed("NINE"))}, "xz:compression-level=9"));
    ExpectCommand({{"show", "--archives", tarXz}, SignedLine(tarXz + ":m.bin", "NINE"), "", 0});
    run = Filever({"show", "--archives", "--archive-memory=16M", tarXz});
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("xz stream needs "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("more than the 16777216 bytes left it (--archive-memory)"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 3);
}

// The decoders that libarchive runs itself are bounded alike: a ZIP
// member, by what its data's first bytes declare (the dictionary of LZMA
// and xz, the window of zstd, the model of PPMd), at the top or inside
// another archive, and every frame of a zstd stream. Such a member is
// refused in words and passed over without being decoded, and the rest is
// read; one within the bound is decoded.
TEST(FileverArchives, DecodersOfLibarchiveAreBoundedToo) {
    TempDir dir;
    const std::string bound = "--archive-memory=64M";
    const std::string under = Signed("UNDER");
    const std::string methods = HandmadeZipOf({
        {"lzma.bin", 14, "\x09\x14\x05\x00\x5d\x00\x00\x00\x60"s + std::string(32, '\0')},
        {"xz.bin", 95, HandmadeXzStart(37)},
        {"zstd.bin", 93, HandmadeZstdFrame(0xA8, "x")},
        {"ppmd.bin", 98, "\xf5\x0f"s + std::string(16, '\0')},
        {"under.bin", 93, HandmadeZstdFrame(0x50, under), under},
        {"after.bin", 0, Signed("AFTER")},
    });
    const auto over = [](const std::string &path, const std::string &what, const std::string &needs,
                         uint64_t left = uint64_t{64} << 20) {
        return Error(path, what + " needs " + needs + " bytes of decoder memory, more than the " + std::to_string(left) +
                               " bytes left it (--archive-memory)");
    };
    // Inside another archive, the ZIP held in memory leaves that much less.
    const auto refusals = [&](const std::string &zip, uint64_t left) {
        return over(zip + ":lzma.bin", "lzma data", "1610612736", left) +
               over(zip + ":xz.bin", "xz data", "1610612736", left) +
               over(zip + ":zstd.bin", "zstd frame", "2147483648", left) +
               over(zip + ":ppmd.bin", "PPMd data", "268435456", left);
    };
    const auto read = [](const std::string &zip) {
        return SignedLine(zip + ":under.bin", "UNDER") + SignedLine(zip + ":after.bin", "AFTER");
    };
    const std::string zip = dir.Write("methods.zip", methods);
    ExpectCommand({{"show", "--archives", bound, zip}, read(zip), refusals(zip, uint64_t{64} << 20), 3});
    const std::string tar = dir.Write("methods.tar", WriteArchive(ArchiveFormat::kTar, {File("methods.zip", methods)}));
    ExpectCommand({{"show", "--archives", bound, tar}, read(tar + ":methods.zip"),
                   refusals(tar + ":methods.zip", (uint64_t{64} << 20) - methods.size()), 3});
    // Read as a stream, by its local headers (too large to be held), each
    // member is checked from the bytes at hand; compressed as a whole, its
    // members cannot be checked, and are refused but for those stored.
    const std::string small = "--archive-memory=700";
    ExpectCommand({{"show", "--archives", small, tar},
                   SignedLine(tar + ":methods.zip:after.bin", "AFTER"),
                   Error(tar + ":methods.zip", "warning: a ZIP archive " + std::to_string(methods.size()) +
                                                   " bytes, more than the archive memory left (700 bytes): read by "
                                                   "its local headers") +
                       over(tar + ":methods.zip:lzma.bin", "lzma data", "1610612736", 700) +
                       over(tar + ":methods.zip:xz.bin", "xz data", "1610612736", 700) +
                       over(tar + ":methods.zip:zstd.bin", "zstd frame", "2147483648", 700) +
                       over(tar + ":methods.zip:ppmd.bin", "PPMd data", "268435456", 700) +
                       over(tar + ":methods.zip:under.bin", "zstd frame", "1048576", 700),
                   3});
    const std::string gz = dir.Write("methods.zip.gz", WriteArchive(ArchiveFormat::kGz, {File("methods.zip", methods)}));
    const auto unchecked = [&](const std::string &name, const std::string &what) {
        return Error(gz + ":" + name,
                     what + ": its decoder memory cannot be checked before decoding here (a ZIP read as a stream): not read");
    };
    ExpectCommand({{"show", "--archives", gz},
                   SignedLine(gz + ":after.bin", "AFTER"),
                   unchecked("lzma.bin", "lzma data") + unchecked("xz.bin", "xz data") +
                       unchecked("zstd.bin", "zstd frame") + unchecked("ppmd.bin", "PPMd data") +
                       unchecked("under.bin", "zstd frame"),
                   3});
    // PPMd's largest model is the default bound.
    ToolRun run = Filever({"show", "--archives", zip});
    EXPECT_EQ(run.err.find("PPMd data needs"), std::string::npos) << run.err;

    // A zstd stream: its first frame, or a later one, the bytes before it
    // read (there, the member's answer was final: the bound stops the rest
    // of its bytes, passed over to reach the end of the archive).
    const std::string huge = dir.Write("huge.zst", HandmadeZstdFrame(0xA8, "x"));
    ExpectCommand({{"show", "--archives", bound, huge}, "", over(huge, "zstd frame", "2147483648"), 3});
    std::string frames = HandmadeZstdFrame(0x50, Signed("FIRST"));
    while (frames.size() < 3 * 64 * 1024)
        frames += HandmadeZstdFrame(0x50, Noise(1000));
    const std::string later = dir.Write("later.zst", frames + HandmadeZstdFrame(0xA8, "x"));
    run = Filever({"show", "--archives", bound, later});
    EXPECT_EQ(run.out, SignedLine(later + ":later", "FIRST"));
    EXPECT_EQ(run.err.rfind(Error(later + ":later", "its rest: zstd frame needs 2147483648 bytes of decoder memory, more "
                                                     "than the 67108864 bytes left it (--archive-memory)") +
                                "filever: " + later + ": cannot read on behind later: the rest from byte ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.status, 3);
    const std::string tarZst = dir.Write(
        "inner.tar", WriteArchive(ArchiveFormat::kTar, {File("huge.zst", HandmadeZstdFrame(0xA8, "x")),
                                                        File("after.bin", Signed("AFTER"))}));
    ExpectCommand({{"show", "--archives", bound, tarZst},
                   SignedLine(tarZst + ":after.bin", "AFTER"),
                   over(tarZst + ":huge.zst", "zstd frame", "2147483648"),
                   3});
}

// A ZIP member of xz or zstd in a file or in memory is checked to its end,
// every block of its xz stream (walked from its index) and every frame of
// its zstd one: a later one that needs more refuses the member, and one
// whose stream cannot be walked is refused as it cannot be checked.
TEST(FileverArchives, LaterBlocksAndFramesOfZipMembersAreChecked) {
    TempDir dir;
    const std::string pad(70000, 'p');
    const std::string xzFits = pad + Signed("XZ");
    const std::string zstdFits = Signed("ZSTD");
    const std::string members = HandmadeZipOf({
        {"xz-later.bin", 95, HandmadeXzStream({{0x10, Signed("EARLY")}, {37, "x"}})},
        {"zstd-later.bin", 93, HandmadeZstdFrame(0x50, Signed("EARLY")) + HandmadeZstdFrame(0xA8, "x")},
        {"xz-unwalked.bin", 95, HandmadeXzStart(0x10)},
        {"xz-fits.bin", 95, HandmadeXzStream({{0x10, pad}, {0x12, Signed("XZ")}}), xzFits},
        {"zstd-fits.bin", 93, HandmadeZstdFrame(0x50, "") + HandmadeZstdFrame(0x58, zstdFits), zstdFits},
        {"after.bin", 0, Signed("AFTER")},
    });
    const auto expected = [](const std::string &zip, uint64_t left) {
        const auto over = [&](const std::string &name, const std::string &what, const std::string &needs) {
            return Error(zip + ":" + name, what + " needs " + needs + " bytes of decoder memory, more than the " +
                                               std::to_string(left) + " bytes left it (--archive-memory)");
        };
        return CommandCase{{},
                        SignedLine(zip + ":xz-fits.bin", "XZ") + SignedLine(zip + ":zstd-fits.bin", "ZSTD") +
                            SignedLine(zip + ":after.bin", "AFTER"),
                        over("xz-later.bin", "xz data", "1610612736") +
                            over("zstd-later.bin", "zstd frame", "2147483648") +
                            Error(zip + ":xz-unwalked.bin",
                                  "xz data: its decoder memory cannot be checked before decoding here (its xz stream's "
                                  "blocks cannot be walked from its index): not read"),
                        3};
    };
    const std::string zip = dir.Write("later.zip", members);
    CommandCase top = expected(zip, uint64_t{64} << 20);
    top.args = {"show", "--archives", "--archive-memory=64M", zip};
    ExpectCommand(top);
    const std::string tar = dir.Write("later.tar", WriteArchive(ArchiveFormat::kTar, {File("later.zip", members)}));
    CommandCase nested = expected(tar + ":later.zip", (uint64_t{64} << 20) - members.size());
    nested.args = {"show", "--archives", "--archive-memory=64M", tar};
    ExpectCommand(nested);
}

// A 7-Zip archive's coders are checked from its header before libarchive
// reads any of it, an encoded header's own coder first, then, decoded
// here, the archive's, and so are the counts of things it makes tables of:
// one that needs more is refused as a whole, at the top or inside another
// archive.
TEST(FileverArchives, SevenZipCodersAreCheckedFromTheHeader) {
    TempDir dir;
    // Streams: one packed stream of 10 bytes, one folder of one coder of
    // the id and properties given, unpacking to 100 bytes.
    const auto streams = [](const std::string &id, const std::string &properties, uint8_t packed = 10,
                            uint8_t unpacked = 100) {
        return "\x06\x00\x01\x09"s + static_cast<char>(packed) + "\x00\x07\x0b\x01\x00\x01"s +
               static_cast<char>(0x20 | id.size()) + id + static_cast<char>(properties.size()) + properties + "\x0c"s +
               static_cast<char>(unpacked) + "\x00\x00"s;
    };
    const std::string lzma("\x03\x01\x01", 3);
    const std::string huge = "\x01\x04"s + streams(lzma, "\x5d\x00\x00\x00\x60"s) + "\x00"s;
    const std::string ppmd = "\x01\x04"s + streams("\x03\x04\x01"s, "\x06\x00\x00\x00\x40"s) + "\x00"s;
    // An encoded header, LZMA-compressed, that decodes to the huge one.
    lzma_options_lzma options;
    ASSERT_FALSE(lzma_lzma_preset(&options, 0));
    options.dict_size = 1 << 16;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::string packed(huge.size() + 64, '\0');
    std::size_t packedSize = 0;
    ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t *>(huge.data()), huge.size(),
                                     reinterpret_cast<uint8_t *>(packed.data()), &packedSize, packed.size()),
              LZMA_OK);
    packed.resize(packedSize);
    std::string properties(5, '\0');
    ASSERT_EQ(lzma_properties_encode(&filters[0], reinterpret_cast<uint8_t *>(properties.data())), LZMA_OK);
    const std::string encoded =
        "\x17"s + streams(lzma, properties, static_cast<uint8_t>(packed.size()), static_cast<uint8_t>(huge.size()));
    const std::string ownCoder = "\x17"s + streams("\x21"s, "\x28"s);
    const std::string ppmdHeader = "\x17"s + streams("\x03\x04\x01"s, "\x06\x00\x00\x00\x01"s);
    const auto over = [](const std::string &what, const std::string &needs, uint64_t left = uint64_t{256} << 20) {
        return what + " needs " + needs + " bytes of decoder memory, more than the " + std::to_string(left) +
               " bytes left it (--archive-memory)";
    };
    const struct {
        const char *name;
        std::string archive;
        std::string words;
    } cases[] = {
        {"lzma.7z", HandmadeSevenZip(std::string(10, '\0'), huge), over("7-Zip folder of lzma", "1610612736")},
        {"ppmd.7z", HandmadeSevenZip(std::string(10, '\0'), ppmd), over("7-Zip folder of ppmd", "1073741824")},
        {"encoded.7z", HandmadeSevenZip(packed, encoded), over("7-Zip folder of lzma", "1610612736")},
        {"own.7z", HandmadeSevenZip(std::string(10, '\0'), ownCoder), over("7-Zip header's folder of lzma2", "4294967295")},
        // A header that cannot be decoded here: the archive's folders
        // cannot be checked.
        {"ppmd-header.7z", HandmadeSevenZip(std::string(10, '\0'), ppmdHeader),
         "7-Zip archive: its decoder memory cannot be checked before decoding here (its header is encoded otherwise "
         "than with one LZMA or LZMA2 coder): not read"},
        // Counts that libarchive would make tables of: 50331652 folders,
        // or files, in a header of a few bytes.
        {"folders.7z", HandmadeSevenZip("", "\x01\x04\x07\x0b\xe3\x04\x00\x00\x00"s),
         over("7-Zip header's table of folders", "6442451456")},
        {"files.7z", HandmadeSevenZip("", "\x01\x05\xe3\x04\x00\x00\x00"s), over("7-Zip header's table of files", "6442451456")},
    };
    for (const auto &c : cases) {
        const std::string path = dir.Write(c.name, c.archive);
        ExpectCommand({{"show", "--archives", path}, "", Error(path, c.words), 3});
        const std::string tar = dir.Write(c.name + ".tar"s, WriteArchive(ArchiveFormat::kTar, {File(c.name, c.archive),
                                                                                              File("after.bin", Signed("AFTER"))}));
        const std::string inner = tar + ":" + c.name;
        const std::size_t more = c.words.find(" more than");
        ExpectCommand({{"show", "--archives", tar}, SignedLine(tar + ":after.bin", "AFTER"),
                       Error(inner, more == std::string::npos
                                        ? c.words
                                        : c.words.substr(0, more) + " more than the " +
                                              std::to_string((uint64_t{256} << 20) - c.archive.size()) +
                                              " bytes left it (--archive-memory)"),
                       3});
    }
    // A real one: read within the bound, refused below its dictionary.
    const std::string realBytes = WriteArchive(ArchiveFormat::k7z, {File("m.bin", Signed("SEVEN"))},
                                               "7zip:compression=lzma2,7zip:compression-level=9");
    const std::string real = dir.Write("real.7z", realBytes);
    ExpectCommand({{"show", "--archives", real}, SignedLine(real + ":m.bin", "SEVEN"), "", 0});
    ExpectCommand({{"show", "--archives", "--archive-memory=16M", real},
                   "",
                   Error(real, over("7-Zip folder of lzma2", "67108864", uint64_t{16} << 20)),
                   3});

    // Behind a self-extracting program, where libarchive looks for it: the
    // program named, or inside another archive, held in memory.
    const auto program = [](const std::string &archive) {
        std::string bytes = "MZ"s + Signed("PROG");
        bytes.resize(0x27000 + 0x123, '\0');
        return bytes + archive;
    };
    const std::string hugeSfx = program(HandmadeSevenZip(std::string(10, '\0'), huge));
    const std::string sfx = dir.Write("huge-sfx.exe", hugeSfx);
    ExpectCommand({{"show", "--archives", sfx}, "", Error(sfx, over("7-Zip folder of lzma", "1610612736")), 3});
    const std::string sfxTar = dir.Write("sfx.tar", WriteArchive(ArchiveFormat::kTar, {File("huge-sfx.exe", hugeSfx),
                                                                                      File("after.bin", Signed("AFTER"))}));
    ExpectCommand({{"show", "--archives", sfxTar},
                   SignedLine(sfxTar + ":huge-sfx.exe", "PROG") + SignedLine(sfxTar + ":after.bin", "AFTER"),
                   Error(sfxTar + ":huge-sfx.exe", over("7-Zip folder of lzma", "1610612736",
                                                        (uint64_t{256} << 20) - hugeSfx.size())),
                   3});
    const std::string realSfx = program(realBytes);
    const std::string realSfxTar = dir.Write("real-sfx.tar", WriteArchive(ArchiveFormat::kTar, {File("real-sfx.exe", realSfx)}));
    ExpectCommand({{"show", "--archives", realSfxTar},
                   SignedLine(realSfxTar + ":real-sfx.exe", "PROG") + SignedLine(realSfxTar + ":real-sfx.exe:m.bin", "SEVEN"),
                   "",
                   0});
    ExpectCommand({{"show", "--archives", "--archive-memory=16M", realSfxTar},
                   SignedLine(realSfxTar + ":real-sfx.exe", "PROG"),
                   Error(realSfxTar + ":real-sfx.exe",
                         over("7-Zip folder of lzma2", "67108864", (uint64_t{16} << 20) - realSfx.size())),
                   3});
}

// A xar archive's xz and lzma data is checked from its table of contents
// and the first bytes of each, before libarchive reads any of it: one that
// needs more refuses the archive as a whole.
TEST(FileverArchives, XarDataIsCheckedFromTheTableOfContents) {
    TempDir dir;
    for (const std::string compression : {"xz", "lzma"}) {
        const std::string xar = dir.Write(
            compression + ".xar", WriteArchive(ArchiveFormat::kXar, {File("m.bin", Signed("XAR")), File("n.bin", kNothing)},
                                               "xar:compression=" + compression + ",xar:compression-level=9"));
        ExpectCommand({{"show", "--archives", xar}, SignedLine(xar + ":m.bin", "XAR"), "", 0});
        ExpectCommand({{"show", "--archives", "--archive-memory=16M", xar},
                       "",
                       Error(xar, "xar " + compression + " data needs 67108864 bytes of decoder memory, more than the "
                                                         "16777216 bytes left it (--archive-memory)"),
                       3});
    }
}

// The headers of a cpio archive are checked before libarchive reads any of
// it: a member's name, or a symbolic link's target, that it would hold
// whole in memory beyond the archive memory refuses the archive as a
// whole, wherever the header stands.
TEST(FileverArchives, CpioHeadersAreCheckedForTheMemoryTheyDeclare) {
    TempDir dir;
    const std::string archive =
        WriteArchive(ArchiveFormat::kCpio, {File("m.bin", Signed("CPIO")), File("n.bin", kNothing)});
    const std::size_t second = archive.find("070701", 1);
    ASSERT_NE(second, std::string::npos);
    // The archive with fields of eight hex digits replaced: {header's
    // offset, field number, digits}.
    struct Field {
        std::size_t at;
        unsigned number;
        const char *digits;
    };
    const auto patched = [&archive](std::initializer_list<Field> fields) {
        std::string bytes = archive;
        for (const Field &f : fields)
            bytes.replace(f.at + 6 + 8 * f.number, 8, f.digits);
        return bytes;
    };
    const std::string plain = dir.Write("plain.cpio", archive);
    ExpectCommand({{"show", "--archives", plain}, SignedLine(plain + ":m.bin", "CPIO"), "", 0});
    const struct {
        const char *name;
        std::string bytes;
        const char *what;
    } cases[] = {
        {"first.cpio", patched({{0, 11, "7ffffff0"}}), "cpio member name"},
        {"second.cpio", patched({{second, 11, "7ffffff0"}}), "cpio member name"},
        // Mode 0120777, a symbolic link whose target is its data.
        {"link.cpio", patched({{0, 1, "0000a1ff"}, {0, 6, "7ffffff0"}}), "cpio symbolic link"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        ExpectCommand({{"show", "--archives", path},
                       "",
                       Error(path, std::string(c.what) + " needs 2147483632 bytes of decoder memory, more than the "
                                                         "268435456 bytes left it (--archive-memory)"),
                       3});
    }
}

// A RAR 5 member's dictionary is checked from its file header, a RAR 4
// member's PPMd model from its data's first bytes: one that needs more is
// refused and passed over. (In a solid archive it could be
// passed over only by decoding it, and the archive is read no further; a
// solid archive cannot be made here, without a RAR encoder.)
TEST(FileverArchives, RarDictionariesAreCheckedFromTheHeader) {
    TempDir dir;
    const uint64_t big = 3u << 7 | 9u << 10;  // method 3, a dictionary of 64 MiB
    const std::string words =
        "rar5 data needs 67108864 bytes of decoder memory, more than the 16777216 bytes left it (--archive-memory)";
    const std::string rar = dir.Write(
        "big.rar", HandmadeRar5({{"big.bin", big, "packed"}, {"after.bin", 0, Signed("AFTER")}}));
    ExpectCommand({{"show", "--archives", "--archive-memory=16M", rar},
                   SignedLine(rar + ":after.bin", "AFTER"),
                   Error(rar + ":big.bin", words),
                   3});
    ToolRun run = Filever({"show", "--archives", rar});
    EXPECT_EQ(run.err.find("rar5 data needs"), std::string::npos) << run.err;
    // RAR 4: the PPMd block that a member's data begins with (PPMd, a model
    // size follows: 256 MiB), which a stored member only looks like.
    const std::string ppmd = "\xa0\xff"s + std::string(16, '\0');
    const std::string rar4 = dir.Write("ppmd.rar", HandmadeRarOf({{"ppmd.bin", 0x33, ppmd, "unpacked"},
                                                                  {"stored.bin", 0x30, ppmd + Signed("STORED")},
                                                                  {"after.bin", 0x30, Signed("AFTER")}}));
    ExpectCommand({{"show", "--archives", "--archive-memory=64M", rar4},
                   SignedLine(rar4 + ":stored.bin", "STORED") + SignedLine(rar4 + ":after.bin", "AFTER"),
                   Error(rar4 + ":ppmd.bin", "rar PPMd data needs 268435456 bytes of decoder memory, more than the "
                                             "67108864 bytes left it (--archive-memory)"),
                   3});
}

// A xar or RAR archive inside another is held in memory and checked as one
// named is; one too large to hold is not read, which is said.
TEST(FileverArchives, XarAndRarInsideAnotherAreHeldAndChecked) {
    TempDir dir;
    const std::string huge = WriteArchive(ArchiveFormat::kXar, {File("m.bin", Signed("HUGE"))},
                                          "xar:compression=xz,xar:compression-level=9");
    const std::string fits = WriteArchive(ArchiveFormat::kXar, {File("m.bin", Signed("FITS"))},
                                          "xar:compression=xz,xar:compression-level=0");
    const std::string rar = HandmadeRar5({{"big.bin", 3u << 7 | 9u << 10, "packed"}, {"after.bin", 0, Signed("AFTER")}});
    const std::string tar = dir.Write("inner.tar", WriteArchive(ArchiveFormat::kTar, {File("huge.xar", huge),
                                                                                    File("fits.xar", fits),
                                                                                    File("big.rar", rar)}));
    const uint64_t bound = uint64_t{16} << 20;
    const auto over = [&](const std::string &what, const std::string &archive) {
        return what + " needs 67108864 bytes of decoder memory, more than the " + std::to_string(bound - archive.size()) +
               " bytes left it (--archive-memory)";
    };
    // A refused one is looked up as plain bytes (where its small member's
    // text stands as it is).
    ExpectCommand({{"show", "--archives", "--archive-memory=16M", tar},
                   SignedLine(tar + ":huge.xar", "HUGE") + SignedLine(tar + ":fits.xar:m.bin", "FITS") +
                       SignedLine(tar + ":big.rar:after.bin", "AFTER"),
                   Error(tar + ":huge.xar", over("xar xz data", huge)) + Error(tar + ":big.rar:big.bin", over("rar5 data", rar)),
                   3});
    // Too large to hold: looked up as plain bytes, and said so.
    const auto notHeld = [&](const std::string &name, const std::string &format, const std::string &archive) {
        return Error(tar + ":" + name, "warning: a " + format + " archive " + std::to_string(archive.size()) +
                                           " bytes, more than the archive memory left (100 bytes): looked up as plain bytes");
    };
    ExpectCommand({{"show", "--archives", "--archive-memory=100", tar},
                   SignedLine(tar + ":huge.xar", "HUGE") + SignedLine(tar + ":fits.xar", "FITS") +
                       SignedLine(tar + ":big.rar", "AFTER"),
                   notHeld("huge.xar", "xar", huge) + notHeld("fits.xar", "xar", fits) + notHeld("big.rar", "RAR", rar),
                   0});
    // On standard input, read ahead into memory.
    RunOptions input;
    input.input = dir.Write("huge.xar", huge);
    ExpectCommand({{"show", "--archives", "--archive-memory=16M", "-"},
                   SignedLine("-", "HUGE"),
                   Error("-", over("xar xz data", huge)),
                   3},
                  input);
}

// Damage hides no member that can be read: a ZIP is read on past a member
// whose deflated data is broken, through its central directory, at the top
// and inside another; a tar archive past a damaged header, which is said.
// libarchive's words come without their line break.
TEST(FileverArchives, DamageHidesNoOtherMember) {
    TempDir dir;
    std::string broken = WriteArchive(ArchiveFormat::kZip, {File("a.bin", Signed("A") + std::string(5000, 'x')),
                                                            File("bad.bin", Noise(3000) + Signed("BAD")),
                                                            File("c.bin", Signed("C"))});
    // The local header: 30 bytes, then the name and the extra field, then
    // the deflated data, whose first bytes become a block of no valid type.
    const std::size_t local = broken.find("bad.bin") - 30;
    const auto field = [&broken, local](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(broken[local + at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(broken[local + at + 1])) << 8;
    };
    const std::size_t data = local + 30 + field(26) + field(28);
    for (std::size_t i = data; i < data + 30; ++i)
        broken[i] = '\xff';
    const std::string zip = dir.Write("broken.zip", broken);
    const std::string outer = dir.Write(
        "outer.zip", WriteArchive(ArchiveFormat::kZip, {File("broken.zip", broken), File("after.bin", Signed("AFTER"))},
                                  "zip:compression=store"));
    std::string tarBytes = WriteArchive(ArchiveFormat::kTar, {File("a.bin", Signed("A")),
                                                              File("b.bin", Signed("B") + std::string(3000, 'q')),
                                                              File("c.bin", Signed("C"))});
    tarBytes[tarBytes.find("b.bin") + 148] ^= 0x01;  // its header's checksum
    const std::string tar = dir.Write("damaged.tar", tarBytes);
    const std::string tarInZip =
        dir.Write("tar.zip", WriteArchive(ArchiveFormat::kZip, {File("damaged.tar", tarBytes)}));
    const struct {
        std::string path;
        std::string out;
        std::vector<std::string> err;
    } cases[] = {
        {zip,
         SignedLine(zip + ":a.bin", "A") + SignedLine(zip + ":c.bin", "C"),
         {"filever: " + zip + ":bad.bin: cannot read member: *"}},
        {outer,
         SignedLine(outer + ":broken.zip:a.bin", "A") + SignedLine(outer + ":broken.zip:c.bin", "C") +
             SignedLine(outer + ":after.bin", "AFTER"),
         {"filever: " + outer + ":broken.zip:bad.bin: cannot read member: *"}},
        {tar,
         SignedLine(tar + ":a.bin", "A") + SignedLine(tar + ":c.bin", "C"),
         {"filever: " + tar + ": damaged: *"}},
        {tarInZip,
         SignedLine(tarInZip + ":damaged.tar:a.bin", "A") + SignedLine(tarInZip + ":damaged.tar:c.bin", "C"),
         {"filever: " + tarInZip + ":damaged.tar: damaged: *"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const ToolRun run = Filever({"show", "--archives", c.path});
        EXPECT_EQ(run.out, c.out);
        ExpectErrorLines(run.err, c.err);
        EXPECT_EQ(run.status, 3);
    }

    // A member shorter than its size in the central directory: libarchive
    // says so in words that end with a line break, which is not kept.
    const std::string bytes = Signed("SIZE") + std::string(990, 'k');
    const std::string wrong = dir.Write("wrong.zip", HandmadeZip("m.bin", bytes, bytes.size() - 1));
    ExpectCommand({{"show", "--archives", dir.Write("right.zip", HandmadeZip("m.bin", bytes, bytes.size()))},
                   SignedLine(dir / "right.zip:m.bin", "SIZE"),
                   "",
                   0});
    const ToolRun run = Filever({"show", "--archives", "--json", wrong});
    EXPECT_NE(run.err.find("wrong size"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\\x0a"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\n"), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out.find("\\n\""), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 3);
}

// A ZIP is read the same way at every depth: through its central
// directory, where a reader of a stream goes by its local headers. Where the
// two disagree, a member could hide from one reading: a warning names the
// members in question (a few, then how many more), at the top and inside
// another archive. A nested ZIP too large to be held in memory is read by
// its local headers, and a warning says so.
TEST(FileverArchives, AZipIsReadAlikeAtEveryDepth) {
    TempDir dir;
    const std::string hiding = HandmadeZipHiding("hidden.bin", Signed("HIDDEN"), "shown.bin", Signed("SHOWN"));
    const std::string top = dir.Write("hiding.zip", hiding);
    const std::string outer = dir.Write(
        "outer.tar", WriteArchive(ArchiveFormat::kTar, {File("hiding.zip", hiding), File("after.bin", Signed("AFTER"))}));
    const std::string hidden = ": warning: the central directory and the local headers disagree on 1 member: "
                               "hidden.bin (local headers only)\n";
    ExpectCommand({{"show", "--archives", top}, SignedLine(top + ":shown.bin", "SHOWN"), "filever: " + top + hidden, 0});
    // diff says it of each side.
    const ToolRun diff = Filever({"diff", "--archives", top, top});
    EXPECT_EQ(diff.err.rfind("filever: " + top + hidden + "filever: " + top + hidden + "filever: diff: ", 0), 0u) << diff.err;
    EXPECT_EQ(diff.status, 0);
    ExpectCommand({{"show", "--archives", outer},
                   SignedLine(outer + ":hiding.zip:shown.bin", "SHOWN") + SignedLine(outer + ":after.bin", "AFTER"),
                   "filever: " + outer + ":hiding.zip" + hidden,
                   0});
    ExpectCommand({{"show", "--archives", "--archive-memory=100", outer},
                   SignedLine(outer + ":hiding.zip:hidden.bin", "HIDDEN") +
                       SignedLine(outer + ":hiding.zip:shown.bin", "SHOWN") + SignedLine(outer + ":after.bin", "AFTER"),
                   "filever: " + outer + ":hiding.zip: warning: a ZIP archive " + std::to_string(hiding.size()) +
                       " bytes, more than the archive memory left (100 bytes): read by its local headers\n",
                   0});

    // A member named otherwise in its local header than in the central
    // directory; seven hidden ones, of which five are named.
    const std::string renamed = dir.Write(
        "renamed.zip", HandmadeZipIndexes({{"a.bin", Signed("A"), "a.bin"}, {"real.exe", Signed("REAL"), "decoy.txt"}}));
    const ToolRun run = Filever({"show", "--archives", renamed});
    EXPECT_EQ(run.err, "filever: " + renamed +
                           ": warning: the central directory and the local headers disagree on 1 member: decoy.txt "
                           "(named real.exe in its local header)\n");
    EXPECT_EQ(run.status, 0);
    std::vector<IndexedMember> many;
    for (int i = 0; i < 7; ++i)
        many.push_back({"h" + std::to_string(i), Signed("H"), std::nullopt});
    many.push_back({"listed.bin", Signed("LISTED"), "listed.bin"});
    const std::string manyHidden = dir.Write("many.zip", HandmadeZipIndexes(many));
    ExpectCommand({{"show", "--archives", manyHidden},
                   SignedLine(manyHidden + ":listed.bin", "LISTED"),
                   "filever: " + manyHidden +
                       ": warning: the central directory and the local headers disagree on 7 members: h0 (local "
                       "headers only), h1 (local headers only), h2 (local headers only), h3 (local headers only), h4 "
                       "(local headers only), and 2 more\n",
                   0});
}

// Encrypted members are reported, never asked a passphrase for.
TEST(FileverArchives, EncryptedMembers) {
    TempDir dir;
    const std::string good = dir.Write("good.bin", Signed("NEXT"));
    for (const char *encryption : {"zip:encryption=zipcrypt", "zip:encryption=aes256"}) {
        SCOPED_TRACE(encryption);
        std::string bytes;
        try {
            bytes = WriteArchive(ArchiveFormat::kZip, {File("secret.bin", Signed("SECRET"))}, encryption, "secret");
        } catch (const std::runtime_error &e) {
            GTEST_SKIP() << "libarchive's writer does not write " << encryption << " here: " << e.what();
        }
        const std::string zip = dir.Write("secret.zip", bytes);
        ExpectCommand({{"show", "--archives", zip, good},
                       SignedLine(good, "NEXT"),
                       Error(zip + ":secret.bin", "encrypted: not read"),
                       3});
        ExpectJson({"show", "--json", "--archives", zip},
                   {{.path = zip + ":secret.bin",
                     .error = Q("encrypted: not read"),
                     .archive = Q(zip),
                     .member = Q("secret.bin"),
                     .hostErrno = EACCES,
                     .errnoName = "EACCES"}},
                   Error(zip + ":secret.bin", "encrypted: not read"), 3);
    }
}

// Names are shown as stored, but for '\' read as '/' in every format (as
// libarchive's ZIP reader reads it), and escaped as the paths of files are,
// ':' too, so that the ':'s left in a path part its names; JSON has them
// exact, the chain of archives apart. An absolute name or one with ".." is a
// name, never a place to write to.
TEST(FileverArchives, NamesAsStored) {
    TempDir dir;
    MakeDir(dir / "in");
    const std::string tar =
        dir.Write("in/names.tar",
                  WriteArchive(ArchiveFormat::kTar,
                               {File("ctl\tname\n\x7f\\.bin", Signed("CTL")), File("/abs/olute.bin", Signed("ABS")),
                                File("../up.bin", Signed("UP")), File("caf\xe9:x.bin", Signed("CAFE"))},
                               "hdrcharset=BINARY"));
    ExpectCommand({{"show", "--archives", tar},
                   SignedLine(tar + ":ctl\\x09name\\x0a\\x7f/.bin", "CTL") + SignedLine(tar + ":/abs/olute.bin", "ABS") +
                       SignedLine(tar + ":../up.bin", "UP") + SignedLine(tar + ":caf\xe9\\x3ax.bin", "CAFE"),
                   "",
                   0});
    const ToolRun run = Filever({"show", "--json", "--archives", tar});
    EXPECT_EQ(run.status, 0);
    const std::string readBack = ReadBackJson(run.out);
    EXPECT_NE(readBack.find(R"("member":"ctl\tname\n\u007f/.bin")"), std::string::npos) << readBack;
    EXPECT_NE(readBack.find(R"("member":"caf\ufffd:x.bin","member_base64":")" + Base64("caf\xe9:x.bin") + "\""),
              std::string::npos)
        << readBack;
    EXPECT_FALSE(std::filesystem::exists(dir / "up.bin"));

    // A file whose own name holds ':', holding an archive whose name does:
    // each ':' of a name is escaped, whatever part of the path it is in.
    const std::string inner = WriteArchive(ArchiveFormat::kTar, {File("m:1", Signed("INNER"))});
    const std::string zip = dir.Write("a:b.zip", WriteArchive(ArchiveFormat::kZip, {File("back\\slash.bin", Signed("BS")),
                                                                                  File("c:d.tar", inner)}));
    const std::string shown = (dir / "a\\x3ab.zip");
    const std::string plain = dir.Write("e:f.bin", Signed("PLAIN"));
    ExpectCommand({{"show", "--archives", zip, plain, dir / "none:here"},
                   SignedLine(shown + ":back/slash.bin", "BS") + SignedLine(shown + ":c\\x3ad.tar:m\\x3a1", "INNER") +
                       SignedLine(dir / "e\\x3af.bin", "PLAIN"),
                   Error(dir / "none\\x3ahere", kMissing),
                   3});
    // Without --archives a path is as it was.
    ExpectCommand({{"show", plain}, SignedLine(plain, "PLAIN"), "", 0});
    // A name that holds a NUL byte is shown up to it.
    const std::string nul = dir.Write("nul.zip", HandmadeZip("nul\0name.bin"s, Signed("NUL"), Signed("NUL").size()));
    ExpectCommand({{"show", "--archives", nul}, SignedLine(nul + ":nul", "NUL"), "", 0});
    // A name that the ZIP says is UTF-8, whatever the locale.
    const std::string utf8 = Signed("UTF8");
    const std::string cafe = dir.Write("utf8.zip", HandmadeZip("caf\xc3\xa9.bin", utf8, utf8.size(), 0x800));
    ExpectCommand({{"show", "--archives", cafe}, SignedLine(cafe + ":caf\xc3\xa9.bin", "UTF8"), "", 0});
    ExpectJson({"show", "--json", "--archives", zip},
               {{.path = zip + ":back/slash.bin",
                 .kind = Q("signature"),
                 .text = Q("@#BS:1.0#@ BS"),
                 .record = JsonOf({.ulMajor = 1, .szVendor = "BS", .szFileVersion = "1.0", .szDescription = "BS"}),
                 .where = Q("bytes"),
                 .offset = Offset(1),
                 .archive = Q(zip),
                 .member = Q("back/slash.bin")},
                {.path = zip + ":c:d.tar:m:1",
                 .kind = Q("signature"),
                 .text = Q("@#INNER:1.0#@ INNER"),
                 .record =
                     JsonOf({.ulMajor = 1, .szVendor = "INNER", .szFileVersion = "1.0", .szDescription = "INNER"}),
                 .where = Q("bytes"),
                 .offset = Offset(1),
                 .archive = Q(zip + ":c:d.tar"),
                 .member = Q("m:1"),
                 .archives = "[" + Q(zip) + "," + Q("c:d.tar") + "]"}},
               "", 0);
}

// A compression that libarchive reads only through an outside program is
// not taken for one: whatever a file holds, the command starts no program.
// Scripts named as those programs, first on the PATH, would leave a mark.
TEST(FileverArchives, NoOutsideProgramForACompression) {
    TempDir dir;
    MakeDir(dir / "bin");
    const std::string mark = dir / "started";
    for (const char *program : {"lzop", "grzip", "lrzip"}) {
        const std::string script = dir.Write("bin/"s + program, "#!/bin/sh\necho " + std::string(program) + " >>" +
                                                                  mark + "\ncat >/dev/null\n");
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
    const std::string lzo = dir.Write("x.lzo", "\x89LZO\0\r\n\x1a\n\x10\x30\x20\xa0\x09\x40\x01\x05\x03"s +
                                                  std::string(20, '\0') + Signed("LZO"));
    const std::string grz = dir.Write("x.grz", "GRZipII\0\x02\x04:)"s + Signed("GRZ"));
    const std::string lrz = dir.Write("x.lrz", "LRZI\0\x06"s + std::string(8, '\0') + Signed("LRZ"));
    const char *path = std::getenv("PATH");
    const std::string oldPath = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (dir / "bin:" + oldPath).c_str(), 1);
    const ToolRun run = Filever({"show", "--archives", lzo, grz, lrz});
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(run.out, SignedLine(lzo, "LZO") + SignedLine(grz, "GRZ") + SignedLine(lrz, "LRZ"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(std::filesystem::exists(mark));
}

// In a walk archives are items like files, shared out among the workers
// with the same output; without --archives an archive is a file like any
// other.
TEST(FileverArchives, WalksAndWorkers) {
    TempDir dir;
    const std::string root = dir / "tree";
    MakeDir(root);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(100 + i);
        if (i % 2 == 0) {
            const std::string zip =
                dir.Write("tree/" + n + ".zip",
                          WriteArchive(ArchiveFormat::kZip, {File("m" + n, Signed("Z" + n)), File("none", kNothing)},
                                       "zip:compression=store"));
            expected += SignedLine(zip + ":m" + n, "Z" + n);
        } else {
            expected += SignedLine(dir.Write("tree/" + n + ".bin", Signed("F" + n)), "F" + n);
        }
    }
    ExpectCommand({{"show", "-r", "--archives", root}, expected, "", 0});
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"show", "-r", "--archives", "--missing", "--all"};
        if (json)
            args.push_back("--json");
        args.push_back(root);
        std::vector<std::string> one = args, many = args;
        one.insert(one.begin() + 1, {"-j", "1"});
        many.insert(many.begin() + 1, {"-j", "4"});
        const ToolRun first = Filever(one);
        const ToolRun second = Filever(many);
        ASSERT_EQ(first.status, 0);
        EXPECT_EQ(second.out, first.out);
        EXPECT_EQ(second.err, first.err);
        EXPECT_EQ(second.status, first.status);
    }
    // The stored members' texts lie among the archive's own bytes.
    const std::string zip = root + "/100.zip";
    ExpectCommand({{"show", zip}, SignedLine(zip, "Z100"), "", 0});
}

TEST(FileverArchives, UsageOfTheLimit) {
    TempDir dir;
    const std::string file = dir.Write("f.bin", Signed("F"));
    const std::string usage =
        Usage("show: --archive-limit needs a number of bytes, 1 or more, with K, M or G for KiB, MiB or GiB");
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"--archive-limit=0"},
                                                                                      {"--archive-limit="},
                                                                                      {"--archive-limit=1T"},
                                                                                      {"--archive-limit=-1"},
                                                                                      {"--archive-limit=1KK"},
                                                                                      {"--archive-limit=K"},
                                                                                      {"--archive-limit= 1"},
                                                                                      {"--archive-limit=17179869184G"},
                                                                                      {"--archive-limit"}})
        ExpectQuietRun(
            [&] {
                std::vector<std::string> line = {"show", "--archives"};
                line.insert(line.end(), args.begin(), args.end());
                line.push_back(file);
                return line;
            }(),
            usage, 2);
    for (const char *limit : {"--archive-limit=1", "--archive-limit=4g", "--archive-limit=16777215G"})
        ExpectCommand({{"show", "--archives", limit, file}, SignedLine(file, "F"), "", 0});
    const std::string depthUsage = Usage("show: --depth needs a number of levels, 0 to 16");
    const std::string memoryUsage =
        Usage("show: --archive-memory needs a number of bytes, 1 or more, with K, M or G for KiB, MiB or GiB");
    const struct {
        std::vector<std::string> args;
        std::string usage;
    } bounds[] = {
        {{"--depth=17"}, depthUsage}, {{"--depth=-1"}, depthUsage},          {{"--depth="}, depthUsage},
        {{"--depth"}, depthUsage},    {{"--archive-memory=0"}, memoryUsage}, {{"--archive-memory"}, memoryUsage},
    };
    for (const auto &b : bounds) {
        std::vector<std::string> line = {"show", "--archives"};
        line.insert(line.end(), b.args.begin(), b.args.end());
        line.push_back(file);
        ExpectQuietRun(line, b.usage, 2);
    }
    for (const char *bound : {"--depth=0", "--depth=16", "--archive-memory=1"})
        ExpectCommand({{"show", "--archives", bound, file}, SignedLine(file, "F"), "", 0});
}

}  // namespace
