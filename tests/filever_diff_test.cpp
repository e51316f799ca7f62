// show --hash and diff, run as a script runs them: two releases made here,
// as trees, ZIP and tar.xz archives and saved inventories, with one pair of
// each kind of change; the exit statuses and --fail-on; inventories that
// are not ours; files that cannot be read.
#include "archive_writer.h"
#include "filever_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

std::string Sha256Hex(const std::string &bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The two releases: each file's bytes on the old and the new side (empty
// for a side without it), and the kind of change the pair is.
struct Change {
    std::string path;
    std::string before, after;
    std::string line;  // diff's line for it
};

const std::vector<Change> kChanges = {
    {"bin/up.dll", "\0@#ACME:1.2#@ tool\0"s, "\0@#ACME:1.3#@ tool\0"s, "up\tbin/up.dll\tACME 1.02\tACME 1.03"},
    {"bin/down.dll", "@#ACME:2.0#@ tool", "@#ACME:1.9#@ tool", "down\tbin/down.dll\tACME 2.00\tACME 1.09"},
    {"bin/third.dll", "@#ACME:4.2.17#@ tool", "@#ACME:4.2.18#@ tool",
     "up\tbin/third.dll\tACME 4.02.17\tACME 4.02.18"},
    // A third part that the order does not read is not shown either.
    {"bin/odd.dll", "@#ACME:1.2x.5#@ tool", "@#ACME:1.2x.6#@ tool", "text\tbin/odd.dll\tACME 1.02\tACME 1.02"},
    {"bin/vendor.dll", "@#ACME:1.0#@ tool", "@#OTHER:1.0#@ tool", "vendor\tbin/vendor.dll\tACME 1.00\tOTHER 1.00"},
    {"bin/text.dll", "@#ACME:1.0#@ old words", "@#ACME:1.0#@ new words", "text\tbin/text.dll\tACME 1.00\tACME 1.00"},
    {"bin/rebuilt.dll", "old code @#ACME:1.0#@ tool", "new code @#ACME:1.0#@ tool",
     "unstamped\tbin/rebuilt.dll\tACME 1.00\tACME 1.00"},
    {"doc/stamped.txt", "plain words", "@#ACME:1.0#@ tool", "gained\tdoc/stamped.txt\t-\tACME 1.00"},
    {"lib/lost.so", "@#ACME:1.0#@ tool", "stripped", "lost\tlib/lost.so\tACME 1.00\t-"},
    {"lib/new.so", "", "@#ACME:5.0#@ new", "added\tlib/new.so\t-\tACME 5.00"},
    {"lib/old.so", "retired", "", "removed\tlib/old.so\t-\t-"},
    // A walk meets bin/ before bin.d/; the paths' order is the other.
    {"bin.d/same.dll", "@#ACME:1.0#@ tool", "@#ACME:1.0#@ tool", "same\tbin.d/same.dll\tACME 1.00\tACME 1.00"},
    {"unlikely.bin", "@#\x01:1#@", "@#\x02:1#@", "unstamped\tunlikely.bin\t-\t-"},
};

const std::string kSummary =
    "filever: diff: up 2, down 1, vendor 1, text 2, unstamped 2, gained 1, lost 1, added 1, removed 1, same 1\n";

std::string Lines(bool all) {
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const Change &c : kChanges)
        if (all || !c.line.starts_with("same"))
            sorted.emplace_back(c.path, c.line + "\n");
    std::sort(sorted.begin(), sorted.end());
    std::string lines;
    for (const auto &[path, line] : sorted)
        lines += line;
    return lines;
}

void WriteTree(const TempDir &dir, const std::string &root, bool after) {
    for (const Change &c : kChanges) {
        const std::string &bytes = after ? c.after : c.before;
        if (bytes.empty())
            continue;
        std::filesystem::create_directories(std::filesystem::path(dir / (root + "/" + c.path)).parent_path());
        dir.Write(root + "/" + c.path, bytes);
    }
}

std::vector<ArchiveEntry> Entries(bool after) {
    std::vector<ArchiveEntry> entries;
    for (const Change &c : kChanges)
        if (!(after ? c.after : c.before).empty())
            entries.push_back({c.path, after ? c.after : c.before, ArchiveEntry::Type::kFile});
    return entries;
}

void ExpectRun(const std::vector<std::string> &args, const std::string &out, const std::string &err, int status) {
    SCOPED_TRACE("filever " + Joined(args));
    const ToolRun run = Filever(args);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
}

class Releases : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTree(dir_, "old", false);
        WriteTree(dir_, "new", true);
    }
    std::string Old() const { return dir_ / "old"; }
    std::string New() const { return dir_ / "new"; }
    TempDir dir_;
};

// One pair of each kind, whatever each side is: a tree, an archive of its
// members, or an inventory saved by show --json --hash (from a tree or an
// archive), and any mix of them.
TEST_F(Releases, EveryKindFromEveryKindOfSide) {
    const std::string oldZip = dir_.Write("old.zip", WriteArchive(ArchiveFormat::kZip, Entries(false)));
    // Members named as tar -C DIR . names them.
    std::vector<ArchiveEntry> dotted = Entries(true);
    for (ArchiveEntry &entry : dotted)
        entry.name = "./" + entry.name;
    const std::string newDotted = dir_.Write("new.tar", WriteArchive(ArchiveFormat::kTar, dotted));
    const std::string newTar = dir_.Write("new.tar.xz", WriteArchive(ArchiveFormat::kTarXz, Entries(true)));
    const ToolRun oldSaved = Filever({"show", "-r", "--json", "--hash", Old()});
    const ToolRun newSaved = Filever({"show", "--json", "--hash", "--archives", newTar});
    ASSERT_EQ(oldSaved.status, 0) << oldSaved.err;
    ASSERT_EQ(newSaved.status, 0) << newSaved.err;
    const std::string oldInventory = dir_.Write("old.jsonl", oldSaved.out);
    const std::string newInventory = dir_.Write("new.jsonl", newSaved.out);
    const std::vector<std::pair<std::string, std::string>> sides = {
        {Old(), New()},          {oldZip, newTar},         {oldInventory, newInventory},
        {oldInventory, New()},   {Old(), newInventory},    {oldZip, newInventory},
        {Old(), newDotted},
    };
    for (const auto &[before, after] : sides) {
        ExpectRun({"diff", "--archives", before, after}, Lines(false), kSummary, 1);
        ExpectRun({"diff", "--all", "-j", "1", "--archives", before, after}, Lines(true), kSummary, 1);
    }
    // Nothing differs between a release and its own inventory.
    ExpectRun({"diff", Old(), oldInventory}, "",
              "filever: diff: up 0, down 0, vendor 0, text 0, unstamped 0, gained 0, lost 0, added 0, removed 0, "
              "same 12\n",
              0);
}

TEST_F(Releases, FailOnLimitsStatusOne) {
    const std::string quiet = ">/dev/null";
    for (const auto &[list, status] : std::vector<std::pair<std::string, int>>{
             {"down,unstamped,lost,removed", 1}, {"up", 1}, {"vendor,text", 1}, {"gained", 1}}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(Filever({"diff", "--fail-on=" + list, Old(), New()}).status, status);
        EXPECT_EQ(Filever({"diff", "--fail-on", list, Old(), New()}).status, status);
    }
    // A release that only raised versions passes a gate on the rest.
    TempDir raised;
    raised.Write("a.dll", "@#ACME:1.0#@ a");
    std::filesystem::create_directories(raised / "b");
    raised.Write("b/a.dll", "@#ACME:1.1#@ a");
    EXPECT_EQ(Filever({"diff", "--fail-on=down,unstamped,lost,removed", raised / "a.dll", raised / "b/a.dll"}).status,
              0);
    EXPECT_EQ(Filever({"diff", raised / "a.dll", raised / "b/a.dll"}).status, 1);
    EXPECT_EQ(Filever({"diff", raised / "a.dll", raised / "a.dll"}).status, 0);
    ExpectRun({"diff", "--fail-on=down,sideways", Old(), New()}, "",
              Usage("diff: --fail-on: unknown kind: \"sideways\" (up, down, vendor, text, unstamped, gained, lost, "
                    "added or removed)"),
              2);
    ExpectRun({"diff", Old()}, "", Usage("diff takes two operands, OLD and NEW"), 2);
}

TEST_F(Releases, JsonPairsAndSummary) {
    const ToolRun run = Filever({"diff", "--json", Old(), New()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const std::string down = "bin/down.dll";
    const std::size_t at = run.out.find("{\"kind\":\"down\",\"path\":\"bin/down.dll\",\"old\":{\"path\":\"" + Old() +
                                        "/bin/down.dll\",\"kind\":\"signature\",\"text\":\"@#ACME:2.0#@ tool\"");
    EXPECT_NE(at, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"size\":17,\"sha256\":\"" + Sha256Hex("@#ACME:1.9#@ tool") + "\"}}\n"), std::string::npos);
    EXPECT_NE(run.out.find("{\"kind\":\"added\",\"path\":\"lib/new.so\",\"old\":null,"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("{\"summary\":{\"old\":\"" + Old() + "\",\"new\":\"" + New() +
                                  "\",\"up\":2,\"down\":1,\"vendor\":1,\"text\":2,\"unstamped\":2,\"gained\":1,"
                                  "\"lost\":1,\"added\":1,\"removed\":1,\"same\":1,\"unreadable\":0}}\n"))
        << run.out;
}

// The hash is of every byte, also where the lookup could stop at a
// signature in the first chunk; a member's as well.
TEST(FileverShowHash, SizesAndHashesOfFilesAndMembers) {
    TempDir dir;
    std::string big = "@#ACME:1.0#@ early\0"s + std::string(1 << 20, 'x') + "tail";
    const std::string file = dir.Write("big.bin", big);
    const std::string empty = dir.Write("empty", "");
    const std::string zip = dir.Write("a.zip", WriteArchive(ArchiveFormat::kZip, {{"m/big.bin", big}}));
    const std::string bigLine = "\tsignature\tACME\t1.00\t1.0\tearly\t" + std::to_string(big.size()) + "\t" +
                                Sha256Hex(big) + "\n";
    ExpectRun({"show", "--hash", file, empty}, file + bigLine + empty + "\tnone\t\t\t\t\t0\t" + Sha256Hex("") + "\n",
              "", 0);
    ExpectRun({"show", "--hash", "--archives", zip}, zip + ":m/big.bin" + bigLine, "", 0);
    const ToolRun json = Filever({"show", "--json", "--hash", "-r", dir.Path()});
    EXPECT_NE(json.out.find("\"inside\":\"big.bin\",\"size\":" + std::to_string(big.size()) + ",\"sha256\":\"" +
                            Sha256Hex(big) + "\"}\n"),
              std::string::npos)
        << json.out;
}

// With --all every text's line carries its file's size and SHA-256, of
// every byte, texts past the first chunk too; a file without a text has its
// line, as with --hash alone; a member's lines the same.
TEST(FileverShowHash, EveryTextOfAFileCarriesItsHash) {
    TempDir dir;
    const std::string two = "@#ACME:1.0#@ first\0"s + std::string(1 << 20, 'x') + "@#ACME:2.0#@ second\0tail"s;
    const std::string file = dir.Write("two.bin", two);
    const std::string plain = dir.Write("plain", "plain");
    const std::string zip = dir.Write("a.zip", WriteArchive(ArchiveFormat::kZip, {{"m/two.bin", two}}));
    const std::string digest = "\t" + std::to_string(two.size()) + "\t" + Sha256Hex(two) + "\n";
    const auto linesOf = [&](const std::string &path) {
        return path + "\tbytes\tsignature\tACME\t1.00\t1.0\tfirst" + digest + path +
               "\tbytes\tsignature\tACME\t2.00\t2.0\tsecond" + digest;
    };
    ExpectRun({"show", "--all", "--hash", file, plain},
              linesOf(file) + plain + "\t\tnone\t\t\t\t\t5\t" + Sha256Hex("plain") + "\n", "", 0);
    ExpectRun({"show", "--all", "--hash", "--archives", zip}, linesOf(zip + ":m/two.bin"), "", 0);
    const ToolRun json = Filever({"show", "--all", "--json", "--hash", file});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string tail = ",\"inside\":\"two.bin\",\"size\":" + std::to_string(two.size()) + ",\"sha256\":\"" +
                             Sha256Hex(two) + "\"}";
    std::size_t records = 0;
    for (std::size_t at = 0, end; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1, ++records)
        EXPECT_TRUE(std::string_view(json.out).substr(at, end - at).ends_with(tail)) << json.out;
    EXPECT_EQ(records, 2u);
}

// The texts of a file wait for its hash within a bound: a file of more
// texts lists those held and says how many more there were, whatever
// the order of the work.
TEST(FileverShowHash, TextsHeldForTheHashAreBounded) {
    TempDir dir;
    constexpr std::size_t kTexts = 200000;
    std::string many;
    for (std::size_t i = 0; i < kTexts; ++i)
        many += "@#ACME:1.0#@\0"s;
    const std::string file = dir.Write("many.bin", many);
    const ToolRun run = Filever({"show", "--all", "--hash", file});
    EXPECT_EQ(run.status, 3);
    const std::size_t listed = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_GT(listed, 0u);
    EXPECT_LT(listed, kTexts);
    EXPECT_EQ(run.err, "filever: " + file + ": " + std::to_string(kTexts - listed) +
                           " more texts not listed: more than 16 MiB of texts held until the hash is known\n");
}

// The lines of a run's output, sorted.
std::vector<std::string> SortedLines(const std::string &out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A tree shown in parts, each directory by --shallow walks and the rest by
// name, with --relative-to its root, is the inventory of show -r of the
// whole tree, line for line: the same insides, archive members' too.
TEST(FileverDiff, PartsOfATreeRelativeToItsRootAreItsInventory) {
    TempDir dir;
    for (const char *sub : {"r/sub/deep", "r2"})
        std::filesystem::create_directories(dir / sub);
    dir.Write("r/a.dll", "@#ACME:1.0#@ a");
    dir.Write("r/sub/b.dll", "@#ACME:1.1#@ b");
    dir.Write("r/sub/deep/c.dll", "plain");
    dir.Write("r/sub/m.zip", WriteArchive(ArchiveFormat::kZip, {{"in/d.dll", "@#ACME:2.0#@ d"}}));
    dir.Write("r2/e.dll", "@#ACME:3.0#@ e");
    const std::string root = dir / "r";
    const std::vector<std::string> hashed = {"show", "--json", "--hash", "--archives", "--no-progress"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), hashed.begin(), hashed.end());
        const ToolRun done = Filever(args);
        EXPECT_LE(done.status, 1) << Joined(args) << "\n" << done.err;  // 1: c.dll holds no text
        return done.out;
    };
    const std::string whole = run({"-r", root});
    const std::string parts = run({"-r", "--shallow", "--relative-to=" + root, root + "/"}) +
                              run({"-r", "--shallow", "--relative-to", root + "/", dir / "r/sub/deep"}) +
                              run({"--relative-to=" + root, dir / "r/sub/b.dll", dir / "r/sub/m.zip"});
    EXPECT_EQ(SortedLines(parts), SortedLines(whole));
    // Runs of --part=K/N share the files of the walk, each in one of them.
    std::string shared;
    for (const char *part : {"1/3", "2/3", "3/3"})
        shared += run({"-r", "--part=" + std::string(part), root});
    EXPECT_EQ(SortedLines(shared), SortedLines(whole));
    EXPECT_EQ(run({"-r", "--part", "5/5", root}), "");  // four files
    for (const char *wrong : {"0/2", "3/2", "1", "1/", "/2", "a/b", "1/2/3"})
        ExpectQuietRun({"show", "-r", "--part=" + std::string(wrong), root},
                       Usage("show: --part needs K/N, two numbers with 1 <= K <= N"), 2);
    EXPECT_NE(parts.find("\"inside\":\"sub/m.zip:in/d.dll\""), std::string::npos) << parts;
    // The root itself, a file, is its own name, as without the option.
    EXPECT_NE(run({"--relative-to=" + (dir / "r/a.dll"), dir / "r/a.dll"}).find("\"inside\":\"a.dll\""),
              std::string::npos);
    // A path beside the root, whatever its name begins with, is refused.
    for (const std::string &beside : {dir / "r2/e.dll", dir / "r2", std::string("-"), dir.Path()}) {
        SCOPED_TRACE(beside);
        ExpectQuietRun({"show", "--hash", "--relative-to=" + root, beside},
                       Usage("show: " + beside + " is not under --relative-to " + root), 2);
    }
    ExpectQuietRun({"show", "--relative-to=", root}, Usage("show: --relative-to needs a directory"), 2);
    // The document of --sbom is of whole trees, and has no inside.
    for (const std::string &option : {std::string("--shallow"), std::string("--part=1/2"), "--relative-to=" + root})
        ExpectQuietRun({"show", "--sbom=cyclonedx", "-r", option, root},
                       Usage("show: --sbom=cyclonedx takes -r, -R, --archives, --depth, --archive-limit, "
                             "--archive-memory, --hash, --loose and -j, no other form"),
                       2);
}

// Names that are not UTF-8 keep their bytes through an inventory.
TEST(FileverDiff, NamesThatAreNotUtf8SurviveAnInventory) {
    TempDir dir;
    std::filesystem::create_directories(dir / "r");
    const std::string name = "caf\xe9 \"<b>\x01.dll";
    dir.Write("r/" + name, "@#ACME:1.0#@ x");
    const ToolRun saved = Filever({"show", "-r", "--json", "--hash", dir / "r"});
    ASSERT_EQ(saved.status, 0);
    EXPECT_NE(saved.out.find("\"inside_base64\":"), std::string::npos);
    const std::string inventory = dir.Write("r.jsonl", saved.out);
    EXPECT_EQ(Filever({"diff", inventory, dir / "r"}).status, 0);
    dir.Write("r/" + name, "@#ACME:1.1#@ x");
    ExpectRun({"diff", inventory, dir / "r"}, "up\tcaf\xe9 \"<b>\\x01.dll\tACME 1.00\tACME 1.01\n",
              "filever: diff: up 1, down 0, vendor 0, text 0, unstamped 0, gained 0, lost 0, added 0, removed 0, "
              "same 0\n",
              1);
}

TEST(FileverDiff, InventoriesThatAreNotOurs) {
    TempDir dir;
    dir.Write("a.dll", "@#ACME:1.0#@ x");
    dir.Write("b.dll", "plain");
    const ToolRun saved = Filever({"show", "--json", "--hash", dir / "a.dll", dir / "b.dll"});
    ASSERT_EQ(saved.status, 0);
    const std::string first = saved.out.substr(0, saved.out.find('\n') + 1);
    const std::string unhashed = Filever({"show", "--json", dir / "a.dll"}).out;
    // A second line longer than a block of the reader's (blanks between
    // members), and the lines behind it, keep their numbers.
    std::string padded = saved.out;
    padded.insert(padded.find(',', first.size()) + 1, std::size_t{17} << 20, ' ');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {saved.out.substr(0, saved.out.size() - 1), ":2: truncated: the last line has no line feed"},
        {saved.out.substr(0, saved.out.size() - 20) + "\n", ":2: not a filever inventory: not a line of show --json"},
        {first + first, ":2: the path \"a.dll\" again (first on line 1)"},
        {first + "{\"path\":\"x\",\"other\":1}\n",
         ":2: not a filever inventory: no size and SHA-256 (make the inventory with show --json --hash)"},
        {unhashed, ":1: not a filever inventory: no size and SHA-256 (make the inventory with show --json --hash)"},
        {padded + "{\"path\":\"x\",\"other\":1}\n",
         ":3: not a filever inventory: no size and SHA-256 (make the inventory with show --json --hash)"},
    };
    for (const auto &[bytes, error] : cases) {
        SCOPED_TRACE(error);
        const std::string inventory = dir.Write("bad.jsonl", bytes);
        ExpectRun({"diff", inventory, dir.Path()}, "", "filever: " + inventory + error + "\n", 2);
        ExpectRun({"diff", dir.Path(), inventory}, "", "filever: " + inventory + error + "\n", 2);
    }
    TempDir elsewhere;
    ExpectRun({"diff", elsewhere.Write("padded.jsonl", padded), elsewhere.Write("saved.jsonl", saved.out)}, "",
              "filever: diff: up 0, down 0, vendor 0, text 0, unstamped 0, gained 0, lost 0, added 0, removed 0, "
              "same 2\n",
              0);
}

// A file that cannot be read is an error line; the rest is compared, and
// the status is 3. Root reads everything, so the test runs the command as
// an unprivileged user.
TEST(FileverDiff, UnreadableFilesOnEitherSide) {
    TempDir dir;
    const RunOptions options = WithoutPrivileges();
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    for (const char *side : {"a", "b"}) {
        std::filesystem::create_directories(dir / side);
        ASSERT_EQ(0, chmod((dir / side).c_str(), 0755));
        dir.Write(std::string(side) + "/secret.dll", "@#ACME:1.0#@ x");
        dir.Write(std::string(side) + "/open.dll", side == "a"s ? "@#ACME:1.0#@ x" : "@#ACME:2.0#@ x");
        ASSERT_EQ(0, chmod((dir / side + "/open.dll").c_str(), 0644));
    }
    ASSERT_EQ(0, chmod((dir / "b/secret.dll").c_str(), 0));
    ToolRun run;
    try {
        run = Filever({"diff", dir / "a", dir / "b"}, options);
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << "cannot run the command as " << WhoRuns(options) << ": " << e.what();
    }
    if (run.status == 1)
        GTEST_SKIP() << WhoRuns(options) << " reads a file of mode 0 here";
    EXPECT_EQ(run.out, "up\topen.dll\tACME 1.00\tACME 2.00\n");
    EXPECT_EQ(run.err, "filever: " + dir / "b/secret.dll" +
                           ": cannot open: Permission denied\nfilever: diff: up 1, down 0, vendor 0, text 0, "
                           "unstamped 0, gained 0, lost 0, added 0, removed 0, same 0, unreadable 1\n");
    EXPECT_EQ(run.status, 3);
    ExpectRun({"diff", dir / "a", dir / "missing"}, "", "filever: " + dir / "missing" + ": cannot open: No such file or directory\n", 3);
}

}  // namespace
