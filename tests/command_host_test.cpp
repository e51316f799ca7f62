// The filever command's own file access, made to fail call by call. For
// each run of the command below, the k-th call of its host table fails with
// EIO, for k = 1, 2, ... until a run makes no k-th call; the command runs in
// this process, on real files, the Linux table doing the work below the
// faulty one. The lookups of the files' texts go through the library's
// table, which does not fail here.
//
// After each run:
//  - the command reports the failure about the file whose call failed,
//    "filever: FILE: REASON", in the words that the failing operation has
//    in that run, and exits 3; its other error lines are those of the run
//    without a fault;
//  - it goes on beside that file: standard output is that of the run without
//    a fault, less the lines of that file and of what lies under it;
//  - a failure to open a file as an archive is no error: the file is looked
//    up as a file, and in a walk only its members' lines are missing;
//  - nor is a failure to open the directory of a walk's files to look them
//    up in: they are looked up by their paths, and nothing shows;
//  - nothing the command opened is left open, and set writes no attribute
//    once a call has failed.
// Every operation that a case expects is called, and failed, at least once;
// a text that set cannot take is refused, status 2, before any call.
#include "archive_writer.h"
#include "attribute_commands.h"
#include "capture_output.h"
#include "command_host.h"
#include "show_command.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A host table that fails one chosen call: the k-th of any operation but
// close, counted from 1, answers a given code without being made. The others
// are passed on to the Linux table, but for attributes, which are kept here
// and not on the files, so that no file system with user attributes is
// needed. It keeps the path of every handle that is open, and the path each
// call is about. Not for concurrent calls.
class FaultyCommandHost {
public:
    struct Call {
        std::string op;
        std::string path;  // for a call on a handle, the path it was opened with
    };

    FaultyCommandHost() {
        if (current_ != nullptr)
            throw std::logic_error("one FaultyCommandHost at a time");
        current_ = this;
        previous_ = SetCommandHost(&kOps);
    }
    ~FaultyCommandHost() {
        SetCommandHost(previous_);
        current_ = nullptr;
    }
    FaultyCommandHost(const FaultyCommandHost &) = delete;
    FaultyCommandHost &operator=(const FaultyCommandHost &) = delete;

    // Starts counting again: call number `call` fails with `code` (0: none).
    void FailCall(int call, int code) {
        failAt_ = call;
        code_ = code;
        trace_.clear();
    }
    int Calls() const { return static_cast<int>(trace_.size()); }
    const Call &FailedCall() const { return trace_.at(static_cast<std::size_t>(failAt_ - 1)); }
    // How many of the first k calls were of the operation of the k-th.
    std::size_t Occurrence(int k) const {
        const std::string &op = trace_.at(static_cast<std::size_t>(k - 1)).op;
        return static_cast<std::size_t>(
            std::count_if(trace_.begin(), trace_.begin() + k, [&](const Call &call) { return call.op == op; }));
    }
    std::size_t OpenHandles() const { return open_.size(); }

    // The attributes given, by path and name.
    std::map<std::pair<std::string, std::string>, std::string> attributes;

private:
    bool Fails(const std::string &op, const std::string &path) {
        trace_.push_back({op, path});
        return Calls() == failAt_;
    }
    std::string PathOf(CommandHandle handle) const {
        const auto found = open_.find(handle);
        return found != open_.end() ? found->second.path : "(not open)";
    }
    bool IsDirectory(CommandHandle handle) const {
        const auto found = open_.find(handle);
        return found != open_.end() && found->second.directory;
    }
    int Opened(int rc, const char *path, bool directory, const CommandHandle *handle) {
        if (rc == 0)
            open_[*handle] = {path, directory};
        return rc;
    }

    static int OpenFile(const char *path, CommandHandle *handle) {
        if (current_->Fails("openFile", path))
            return current_->code_;
        return current_->Opened(kLinuxCommandHost.openFile(path, handle), path, false, handle);
    }
    static int OpenDirectory(const char *path, bool followLink, CommandHandle *handle) {
        if (current_->Fails("openDirectory", path))
            return current_->code_;
        return current_->Opened(kLinuxCommandHost.openDirectory(path, followLink, handle), path, true, handle);
    }
    static int OpenSearchDirectory(const char *path, CommandHandle *handle) {
        if (current_->Fails("openSearchDirectory", path))
            return current_->code_;
        return current_->Opened(kLinuxCommandHost.openSearchDirectory(path, handle), path, true, handle);
    }
    static int DescribeName(const char *path, bool followLink, NameInfo *info) {
        if (current_->Fails(followLink ? "describeName" : "describeName without following", path))
            return current_->code_;
        return kLinuxCommandHost.describeName(path, followLink, info);
    }
    static int DescribeOpen(CommandHandle handle, NameInfo *info) {
        const char *op = current_->IsDirectory(handle) ? "describeOpen directory" : "describeOpen file";
        if (current_->Fails(op, current_->PathOf(handle)))
            return current_->code_;
        return kLinuxCommandHost.describeOpen(handle, info);
    }
    static int ReadDirectory(CommandHandle handle, std::vector<DirectoryEntry> *entries) {
        if (current_->Fails("readDirectory", current_->PathOf(handle)))
            return current_->code_;
        return kLinuxCommandHost.readDirectory(handle, entries);
    }
    static int SetAttribute(CommandHandle handle, const char *name, const void *value, std::size_t size) {
        const std::string path = current_->PathOf(handle);
        if (current_->Fails("setAttribute", path))
            return current_->code_;
        current_->attributes[{path, name}].assign(static_cast<const char *>(value), size);
        return 0;
    }
    static int RemoveAttribute(CommandHandle handle, const char *name) {
        const std::string path = current_->PathOf(handle);
        if (current_->Fails("removeAttribute", path))
            return current_->code_;
        return current_->attributes.erase({path, name}) != 0 ? 0 : ENODATA;
    }
    static void Close(CommandHandle handle) {
        current_->open_.erase(handle);
        kLinuxCommandHost.close(handle);
    }

    static constexpr CommandHostOps kOps = {OpenFile,     OpenDirectory, OpenSearchDirectory, DescribeName,
                                            DescribeOpen, ReadDirectory, SetAttribute,        RemoveAttribute,
                                            Close};
    static inline FaultyCommandHost *current_ = nullptr;
    const CommandHostOps *previous_ = nullptr;
    int failAt_ = 0;
    int code_ = 0;
    std::vector<Call> trace_;
    struct Handle {
        std::string path;
        bool directory;
    };
    std::map<CommandHandle, Handle> open_;
};

struct RunOutput {
    std::vector<std::string> out;  // lines
    std::vector<std::string> err;
    int status = -1;
};

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lines of standard output less those of the members of the file at path
// and, with itself, those of the file and of the files under it; a line's
// path is its field before the first TAB.
std::vector<std::string> Without(const std::vector<std::string> &lines, const std::string &path, bool itself) {
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        const std::string shown = line.substr(0, line.find('\t'));
        const bool gone = shown.rfind(path + ":", 0) == 0 ||
                          (itself && (shown == path || shown.rfind(path + "/", 0) == 0));
        if (!gone)
            kept.push_back(line);
    }
    return kept;
}

bool Contains(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int Show(WalkMode walk, bool archives, const std::vector<std::string> &paths) {
    ShowOptions options;
    options.walk = walk;
    options.archives = archives;
    options.noProgress = true;
    options.paths = paths;
    return RunShow(options);
}

const std::string kIo = std::strerror(EIO);
const std::string kLister = "cannot list: " + kIo;

// The reasons a command gives when a call of an operation fails: for its
// first call in the run, its second, ..., the last for those after. An empty
// reason: the failure is no error (a file that cannot be opened as an
// archive is looked up as a file).
using Reasons = std::map<std::string, std::vector<std::string>>;

struct Case {
    const char *what;
    std::function<int()> run;
    int status;         // of the run without a fault
    std::string shows;  // the run without a fault writes this
    Reasons reasons;
    std::map<std::pair<std::string, std::string>, std::string> attributes{};  // those the files have at the start
};

RunOutput RunCase(FaultyCommandHost &host, const Case &c) {
    host.attributes = c.attributes;
    RunOutput run;
    const Captured captured = CaptureOutput([&] { run.status = c.run(); });
    run.out = Lines(captured.out);
    run.err = Lines(captured.err);
    return run;
}

TEST(CommandHost, EveryCallFailsInTurn) {
    TempDir dir;
    // tree/a/x.bin, tree/a/up -> .., tree/b/y.bin, tree/c.tgz holding
    // inner.bin, tree/link -> a, tree/z.bin; a dangling link and a file
    // beside the tree. Every file but the archive carries a signature in its
    // bytes; the archive's compressed bytes carry none.
    fs::create_directories(dir / "tree/a");
    fs::create_directories(dir / "tree/b");
    const auto signedBytes = [](const char *vendor) { return "\0@#"s + vendor + ":1.0#@ " + vendor + "\0"s; };
    dir.Write("tree/a/x.bin", signedBytes("XRAY"));
    fs::create_directory_symlink("..", dir / "tree/a/up");
    dir.Write("tree/b/y.bin", signedBytes("YANKEE"));
    dir.Write("tree/c.tgz", WriteArchive(ArchiveFormat::kTarGz, {{"inner.bin", signedBytes("INNER")}}));
    fs::create_directory_symlink("a", dir / "tree/link");
    dir.Write("tree/z.bin", signedBytes("ZULU"));
    fs::create_symlink("nowhere", dir / "dangling");
    const std::string file = dir.Write("file.bin", "no text\n");
    const std::string tree = dir / "tree";

    const Reasons walkReasons = {
        // A PATH that cannot be described is a file to the walk, and the
        // lookup finds a directory; so is a link whose target cannot be.
        {"describeName", {"cannot open: is a directory"}},
        {"openDirectory", {kLister}},
        {"describeOpen directory", {kLister}},
        {"readDirectory", {kLister}},
        // The files of a directory that does not open to look them up in
        // are looked up by their paths: nothing shows.
        {"openSearchDirectory", {""}},
    };
    Reasons archiveReasons = walkReasons;
    archiveReasons["openFile"] = {""};
    archiveReasons["describeOpen file"] = {""};
    const std::string signature = "@#ACME:2.10#@ Serial driver";
    const Case cases[] = {
        {"show -r", [&] { return Show(WalkMode::kSkipLinks, false, {tree}); }, 0, "/tree/z.bin\t", walkReasons},
        {"show -R", [&] { return Show(WalkMode::kFollowLinks, false, {tree}); }, 0, "/tree/link/x.bin\t",
         walkReasons},
        {"show -r --archives", [&] { return Show(WalkMode::kSkipLinks, true, {tree}); }, 0, "/tree/c.tgz:inner.bin\t",
         archiveReasons},
        // First the walk asks whether the PATH is a directory: a failure
        // leaves the PATH to the lookup, whose reason stands. Then come the
        // reasons of a dangling link: what describing it tells, and what
        // describing the link itself adds.
        {"show of a dangling link",
         [&] { return Show(WalkMode::kNone, false, {dir / "dangling"}); },
         3,
         "",
         {{"describeName", {"cannot open: dangling symbolic link", "cannot open: " + kIo}},
          {"describeName without following", {"cannot open: "s + std::strerror(ENOENT)}}}},
        {"set",
         [&] { return RunSet({"set", file, signature}); },
         0,
         "",
         {// The name is then found to be a regular file that opens.
          {"describeName", {"cannot open"}},
          {"openFile", {"cannot open: " + kIo}},
          {"describeOpen file", {"cannot open: not a regular file"}},
          {"setAttribute", {"cannot set .ENHVERSION: " + kIo}}}},
        {"unset",
         [&] { return RunUnset({"unset", file}); },
         0,
         "",
         {{"describeName", {"cannot open"}},
          {"openFile", {"cannot open: " + kIo}},
          {"describeOpen file", {"cannot open: not a regular file"}},
          {"removeAttribute", {"cannot remove .ENHVERSION: " + kIo}}},
         {{{file, ".ENHVERSION"}, "value"}}},
        // A text that set cannot take is refused before the file is touched.
        {"set of a text too long", [&] { return RunSet({"set", file, signature + std::string(1000, '!')}); }, 2, "",
         {}},
    };

    FaultyCommandHost host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.FailCall(0, 0);
        const RunOutput baseline = RunCase(host, c);
        const int calls = host.Calls();
        ASSERT_EQ(baseline.status, c.status);
        if (!c.shows.empty()) {
            ASSERT_TRUE(std::any_of(baseline.out.begin(), baseline.out.end(),
                                    [&](const std::string &line) { return line.find(c.shows) != std::string::npos; }));
        }
        std::set<std::string> failedOps;
        for (int k = 1;; ++k) {
            host.FailCall(k, EIO);
            const RunOutput run = RunCase(host, c);
            EXPECT_EQ(host.OpenHandles(), 0u);
            if (host.Calls() < k)
                break;
            const FaultyCommandHost::Call failed = host.FailedCall();
            SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls) + ": " + failed.op + " " +
                         failed.path);
            const auto reasons = c.reasons.find(failed.op);
            ASSERT_NE(reasons, c.reasons.end()) << "a call the case does not expect";
            failedOps.insert(failed.op);
            const std::size_t nth = host.Occurrence(k);
            const std::string &reason = reasons->second[std::min(nth, reasons->second.size()) - 1];
            std::vector<std::string> errors = baseline.err;
            if (reason.empty()) {
                // Looked up as a file: its own line stays, its members' go.
                EXPECT_EQ(run.out, Without(baseline.out, failed.path, false));
                EXPECT_EQ(run.status, baseline.status);
            } else {
                const std::string line = "filever: " + failed.path + ": " + reason;
                EXPECT_TRUE(Contains(run.err, line)) << line;
                errors.push_back(line);
                EXPECT_EQ(run.out, Without(baseline.out, failed.path, true));
                EXPECT_EQ(run.status, 3);
                EXPECT_TRUE(host.attributes == c.attributes) << "an attribute was changed all the same";
            }
            for (const std::string &line : run.err)
                EXPECT_TRUE(Contains(errors, line)) << line;
        }
        // Every operation the case expects went through the table.
        for (const auto &[op, reasons] : c.reasons)
            EXPECT_TRUE(failedOps.count(op) != 0) << op << " was never called";
    }
}

}  // namespace
