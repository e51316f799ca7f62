// filever set and unset on real attributes of the test file systems: the
// attribute holds the multi-valued value the library reads, sigview then
// shows the text, the file's bytes and modification time stay as they
// were, and whatever cannot be written is refused in words.
#include "filever_tool.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

// The "Signature:" line that sigview prints for a file, or what it printed
// when it found none.
std::string SigviewSignature(const std::string &path) {
    const ToolRun run = RunTool(SIGVIEW_PATH, {path});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Signature:       ", 0) == 0)
            return line.substr(17);
    return "(none) " + run.out + run.err;
}

std::optional<std::string> Attribute(const std::string &path, const std::string &name) {
    char value[4096];
    const ssize_t n = getxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

// The value set writes: type 0xFFDF, code page 0, one entry of type 0xFFFD
// and the text's length, little-endian, then the text.
std::string Value(const std::string &text) {
    const auto n = static_cast<unsigned>(text.size());
    return "\xdf\xff\x00\x00\x01\x00\xfd\xff"s + static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8) + text;
}

// What set must leave alone: the bytes and the modification time.
std::string Contents(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return "gone";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << "mtime " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " size " << st.st_size << "\n" << in.rdbuf();
    return s.str();
}

// A scratch directory in TMPDIR, and one in the working directory (inside
// the build tree) when that is another file system; those that keep user.
// attributes.
std::vector<std::unique_ptr<TempDir>> AttributeDirs(std::string &skipped) {
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<dev_t> devices;
    for (const std::string &base : {""s, std::filesystem::current_path().string()}) {
        auto dir = base.empty() ? std::make_unique<TempDir>() : std::make_unique<TempDir>(base);
        struct stat st {};
        if (stat(dir->Path().c_str(), &st) != 0 || std::find(devices.begin(), devices.end(), st.st_dev) != devices.end())
            continue;
        devices.push_back(st.st_dev);
        const std::string probe = dir->Write("probe", "");
        if (!SetUserAttribute(probe, "probe", "1")) {
            skipped += dir->Path() + ": " + std::strerror(errno) + "; ";
            continue;
        }
        dirs.push_back(std::move(dir));
    }
    return dirs;
}

const std::string kSigned = "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial driver";

TEST(FileverSet, SigviewShowsTheTextOnEveryTestFileSystem) {
    std::string skipped;
    const auto dirs = AttributeDirs(skipped);
    if (dirs.empty())
        GTEST_SKIP() << "no test file system keeps user. attributes: " << skipped;
    for (const auto &dir : dirs) {
        SCOPED_TRACE(dir->Path());
        // A signature among the bytes gives way to the attribute, which is
        // asked before the bytes are scanned.
        const std::string file = dir->Write("tool.bin", "code\0@#OLD:1.0#@ from the bytes\0"s);
        const std::string plain = dir->Write("plain.dat", "no signature among these bytes\n");
        const std::string before = Contents(file);
        ASSERT_EQ(SigviewSignature(file), "@#OLD:1.0#@ from the bytes");

        const ToolRun set = Filever({"set", file, kSigned});
        EXPECT_EQ(set.out + set.err, "");
        EXPECT_EQ(set.status, 0);
        EXPECT_EQ(Attribute(file, "user..ENHVERSION"), Value(kSigned));
        EXPECT_EQ(Contents(file), before);
        EXPECT_EQ(SigviewSignature(file), kSigned);
        EXPECT_EQ(Filever({"show", file}).out, file + "\tsignature\tACME\t2.10\t2.10.27\tSerial driver\n");

        // Set again, from another file's signature, through a symbolic link.
        const std::string link = *dir / "link";
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
        const std::string other = dir->Write("other.bin", "x\0@#OTHER:3.1#@ other\0"s);
        EXPECT_EQ(Filever({"set", link, "@" + other}).status, 0);
        EXPECT_EQ(SigviewSignature(file), "@#OTHER:3.1#@ other");

        const ToolRun unset = Filever({"unset", file});
        EXPECT_EQ(unset.out + unset.err, "");
        EXPECT_EQ(unset.status, 0);
        EXPECT_EQ(Attribute(file, "user..ENHVERSION"), std::nullopt);
        EXPECT_EQ(SigviewSignature(file), "@#OLD:1.0#@ from the bytes");
        EXPECT_EQ(Contents(file), before);
        const ToolRun again = Filever({"unset", file});
        EXPECT_EQ(again.err, "filever: " + file + ": no .ENHVERSION attribute to remove\n");
        EXPECT_EQ(again.status, 1);

        // .VERSION is asked last: it answers when nothing else does.
        EXPECT_EQ(Filever({"set", "--old", plain, "@#ACME:1.4#@ printer driver"}).status, 0);
        EXPECT_EQ(Attribute(plain, "user..VERSION"), Value("@#ACME:1.4#@ printer driver"));
        EXPECT_EQ(SigviewSignature(plain), "@#ACME:1.4#@ printer driver");
        EXPECT_EQ(Filever({"set", "--old", file, "@#ACME:1.4#@ printer driver"}).status, 0);
        EXPECT_EQ(SigviewSignature(file), "@#OLD:1.0#@ from the bytes");
        EXPECT_EQ(Filever({"unset", "--old", "--", plain}).status, 0);
        EXPECT_EQ(Attribute(plain, "user..VERSION"), std::nullopt);
    }
}

// The library reads an attribute through a block of 1024 bytes, so the
// text has a limit of its own for each name: a text of exactly that length
// reads back whole, one byte more is refused and would not read back.
TEST(FileverSet, TheLongestTextThatReadsBack) {
    std::string skipped;
    const auto dirs = AttributeDirs(skipped);
    if (dirs.empty())
        GTEST_SKIP() << "no test file system keeps user. attributes: " << skipped;
    const TempDir &dir = *dirs.front();
    const std::string file = dir.Write("long.dat", "no signature here\n");
    const std::size_t pointer = sizeof(void *);
    const struct {
        std::vector<std::string> option;
        std::string attribute, name;
        std::size_t longest;
    } limits[] = {
        // The query record holds two pointers and a 32-bit offset.
        {{}, "user..ENHVERSION", ".ENHVERSION", 969 - 3 * pointer},
        {{"--old"}, "user..VERSION", ".VERSION", 975 - 3 * pointer},
    };
    for (const auto &limit : limits) {
        SCOPED_TRACE(limit.name);
        const std::string longest = "@#ACME:1.0#@ " + std::string(limit.longest - 13, 'x');
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), limit.option.begin(), limit.option.end());
        args.insert(args.end(), {file, longest});
        const ToolRun set = Filever(args);
        EXPECT_EQ(set.err, "");
        EXPECT_EQ(set.status, 0);
        EXPECT_EQ(SigviewSignature(file), longest);
        EXPECT_EQ(Filever({"show", file}).out, file + "\tsignature\tACME\t1.00\t1.0\t" + std::string(79, 'x') + "\n");

        args.back() += "y";
        const ToolRun tooLong = Filever(args);
        EXPECT_EQ(tooLong.err, "filever: set: the text has " + std::to_string(limit.longest + 1) +
                                   " characters; the library reads back at most " + std::to_string(limit.longest) +
                                   " from " + limit.name + "\n");
        EXPECT_EQ(tooLong.status, 2);
        EXPECT_EQ(Attribute(file, limit.attribute), Value(longest));
        // Written by hand, such a value is indeed not read back.
        ASSERT_TRUE(SetUserAttribute(file, limit.attribute.substr(5), Value(args.back())));
        EXPECT_NE(SigviewSignature(file), args.back());
        ASSERT_EQ(removexattr(file.c_str(), limit.attribute.c_str()), 0);
    }
}

TEST(FileverSet, RefusesWhatItCannotWrite) {
    TempDir dir;
    const std::string file = dir.Write("file.bin", "bytes\n");
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir / "missing";
    const std::string before = Contents(file);
    const std::string text = "@#ACME:1.0#@ x";
    const std::string noUserAttributes = "Operation not supported: the file system keeps no user. attributes; mount it "
                                         "with user attributes (the user_xattr option) or keep the file on one that "
                                         "has them";
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"set"}, Usage("set takes two operands, FILE and TEXT"), 2},
        {{"set", file}, Usage("set takes two operands, FILE and TEXT"), 2},
        {{"set", file, text, "more"}, Usage("set takes two operands, FILE and TEXT"), 2},
        {{"set", "--old", "--old", file, text}, Usage("set: --old given twice"), 2},
        {{"set", "--new", file, text}, Usage("set: unknown option: --new"), 2},
        {{"unset"}, Usage("unset takes one operand, FILE"), 2},
        {{"unset", file, file}, Usage("unset takes one operand, FILE"), 2},
        {{"unset", "-x", file}, Usage("unset: unknown option: -x"), 2},
        // Texts that do not parse, also empty, and @PATH without a text.
        {{"set", file, "hello"}, "filever: hello: malformed version text\n", 1},
        {{"set", file, ""}, "filever: : malformed version text\n", 1},
        {{"set", file, "@#ACME:1.0#@##3##x"}, "filever: @#ACME:1.0#@##3##x: extended signature of an unsupported "
                                              "format level\n", 1},
        {{"set", file, "@" + none}, "filever: " + none + ": no version signature\n", 1},
        {{"set", file, "@" + missing}, "filever: " + missing + ": cannot open: No such file or directory\n", 3},
        // Files that are none, or no regular file.
        {{"set", missing, text}, "filever: " + missing + ": cannot open: No such file or directory\n", 3},
        {{"set", dir.Path(), text}, "filever: " + dir.Path() + ": cannot open: is a directory\n", 3},
        {{"set", fifo, text}, "filever: " + fifo + ": cannot open: not a regular file\n", 3},
        {{"set", "/dev/null", text}, "filever: /dev/null: cannot open: not a regular file\n", 3},
        {{"unset", fifo}, "filever: " + fifo + ": cannot open: not a regular file\n", 3},
        // A file system without user. attributes.
        {{"set", "/proc/self/status", text}, "filever: /proc/self/status: cannot set .ENHVERSION: " + noUserAttributes + "\n", 3},
        {{"unset", "/proc/self/status"}, "filever: /proc/self/status: cannot remove .ENHVERSION: " + noUserAttributes + "\n", 3},
    };
    for (const auto &c : cases)
        ExpectQuietRun(c.args, c.err, c.status);
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(Attribute(file, "user..ENHVERSION"), std::nullopt);
}

// Permission is bypassed for root, so a test run as root runs the command
// as the unprivileged user 65534 on a file it may read but not write.
TEST(FileverSet, PermissionAndReadOnlyFileSystemsAreExplained) {
    std::string skipped;
    const auto dirs = AttributeDirs(skipped);
    if (dirs.empty())
        GTEST_SKIP() << "no test file system keeps user. attributes: " << skipped;
    const TempDir &dir = *dirs.front();
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string file = dir.Write("locked.bin", "bytes\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const RunOptions options = WithoutPrivileges();
    ToolRun denied;
    try {
        denied = Filever({"set", file, "@#ACME:1.0#@ x"}, options);
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << "cannot run the command as " << WhoRuns(options) << " here: " << e.what();
    }
    if (denied.err.find("cannot open") != std::string::npos)
        GTEST_SKIP() << WhoRuns(options) << " cannot reach " << file << ": " << denied.err;
    EXPECT_EQ(denied.err, "filever: " + file + ": cannot set .ENHVERSION: Permission denied: only a user who may "
                          "write the file may change its attributes\n");
    EXPECT_EQ(denied.status, 3);
    EXPECT_EQ(Attribute(file, "user..ENHVERSION"), std::nullopt);

    // A read-only bind mount of the directory, in a mount namespace of its
    // own, needs root and util-linux's unshare.
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "a read-only mount needs root and /usr/bin/unshare";
    // unshare and mount are no programs of ours: only the command runs under
    // the memory checker of FILEVER_TOOL_WRAPPER, if one is set.
    const char *wrapperVariable = std::getenv("FILEVER_TOOL_WRAPPER");
    const bool wrapped = wrapperVariable != nullptr;
    const std::string wrapper = wrapped ? wrapperVariable : "";
    const std::string script = "mount --bind '" + dir.Path() + "' '" + dir.Path() + "' && mount -o remount,bind,ro '" +
                               dir.Path() + "' && exec " + wrapper + " '" FILEVER_COMMAND_PATH "' set '" + file +
                               "' '@#ACME:1.0#@ x'";
    unsetenv("FILEVER_TOOL_WRAPPER");
    const ToolRun readOnly = RunTool("/usr/bin/unshare", {"--mount", "/bin/sh", "-c", script});
    if (wrapped)
        setenv("FILEVER_TOOL_WRAPPER", wrapper.c_str(), 1);
    if (readOnly.err.find("mount") == 0 || readOnly.err.find("unshare") == 0)
        GTEST_SKIP() << "no read-only mount here: " << readOnly.err;
    EXPECT_EQ(readOnly.err, "filever: " + file + ": cannot set .ENHVERSION: Read-only file system: remount the file "
                            "system read-write\n");
    EXPECT_EQ(readOnly.status, 3);
}

// Another process swaps the name between a regular file, a FIFO and
// nothing while set runs: set never waits on the FIFO nor writes into it,
// and leaves the regular file's bytes as they were.
TEST(FileverSet, ANameSwappedMeanwhileHarmsNothing) {
    std::string skipped;
    const auto dirs = AttributeDirs(skipped);
    if (dirs.empty())
        GTEST_SKIP() << "no test file system keeps user. attributes: " << skipped;
    const TempDir &dir = *dirs.front();
    const std::string regular = dir.Write("regular", "the file's bytes\n"), fifo = dir / "fifo", name = dir / "name";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string before = Contents(regular);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done) {
            std::rename(regular.c_str(), name.c_str());
            std::rename(name.c_str(), regular.c_str());
            std::rename(fifo.c_str(), name.c_str());
            std::rename(name.c_str(), fifo.c_str());
        }
    });
    for (int round = 0; round < 20; ++round) {
        const ToolRun run = Filever({"set", name, "@#ACME:1.0#@ x"});
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(run.status == 0 || run.status == 3) << run.status << " " << run.err;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(Contents(regular), before);
    char value[64];
    EXPECT_LT(getxattr(fifo.c_str(), "user..ENHVERSION", value, sizeof value), 0);
}

}  // namespace
