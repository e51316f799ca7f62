// The built sigview on inputs that are not what it expects: names of things
// that are no regular file, files it may not read, names at and past the
// length limit, executable headers that point nowhere, attribute values of
// the sizes around their limits, a file that changes while it is read, and
// names with control and non-UTF-8 bytes. Every run ends within the time
// limit, exits with status 0 and prints its messages byte for byte.
#include "module_writer.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

std::string NoLanText(const std::string &name) {
    return "File " + name + " has no LAN component-style version string.\n";
}
std::string DriverNotQueried(const std::string &name) { return "Unable to query EAs for file " + name + "\n"; }
const std::string kDriverNotRead = "Unable to read .VERSION extended attribute\n";
const std::string kMalformed = "unknown return code 4 from FileVerGetVersionStringFromFile\n";

// The display of a signature whose vendor is ACME and revision 1.0.
std::string AcmeDisplay(const std::string &signature, const std::string &description) {
    return kBanner + "Signature:       " + signature + "\nVendor:          ACME\nRevision:        1.00\n"
                     "File Version:    1.0\nDescription:     " + description + "\n";
}

// The display of a bare revision: no vendor, no description.
std::string BareDisplay(const std::string &text, const std::string &revision, const std::string &fileVersion) {
    return kBanner + "Signature:       " + text + "\nVendor:          \nRevision:        " + revision +
           "\nFile Version:    " + fileVersion + "\nDescription:     \n";
}

void PutU32(std::string &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(SigviewBadInput, NamesOfWhatIsNoRegularFile) {
    TempDir dir;
    const std::string signature = "@#ACME:1.0#@ linked";
    dir.Write("signed.bin", signature + "\n");
    const std::string link = dir / "link.bin", dangling = dir / "dangling", danglingDriver = dir / "dangling.DRV",
                      loop = dir / "loop.a", loopDriver = dir / "loop.DRV", zeroDriver = dir / "zero.DRV",
                      fifoDriver = dir / "pipe.DRV", socketPath = dir / "socket";
    ASSERT_EQ(0, symlink("signed.bin", link.c_str()));
    ASSERT_EQ(0, symlink("nowhere", dangling.c_str()));
    ASSERT_EQ(0, symlink("nowhere", danglingDriver.c_str()));
    ASSERT_EQ(0, symlink("loop.b", loop.c_str()));
    ASSERT_EQ(0, symlink("loop.a", (dir / "loop.b").c_str()));
    ASSERT_EQ(0, symlink("loop.DRV", loopDriver.c_str()));
    ASSERT_EQ(0, symlink("/dev/zero", zeroDriver.c_str()));
    ASSERT_EQ(0, mkfifo(fifoDriver.c_str(), 0600));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(0, bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address));

    const Case cases[] = {
        // A symlink is followed: what it names decides.
        {{link}, AcmeDisplay(signature, "linked"), ""},
        // Devices exist, so the name passes; no source opens them. /dev/zero
        // would never end if it were read.
        {{"/dev/null"}, kBanner, NotOpened("/dev/null") + kNoDriver},
        {{"/dev/zero"}, kBanner, NotOpened("/dev/zero") + kNoDriver},
        {{socketPath}, kBanner, NotOpened(socketPath) + kNoDriver},
        // A ".DRV" name has its attributes read by path, which opens nothing;
        // their empty list leaves no room for the entry asked for.
        {{zeroDriver}, kBanner, NotOpened(zeroDriver) + kDriverNotRead},
        {{fifoDriver}, kBanner, NotOpened(fifoDriver) + kDriverNotRead},
        // Names that lead nowhere do not pass; neither do their attributes.
        {{dangling}, kBanner, NotOpened(dangling) + kNoDriver},
        {{danglingDriver}, kBanner, NotOpened(danglingDriver) + DriverNotQueried(danglingDriver)},
        {{loop}, kBanner, NotOpened(loop) + kNoDriver},
        {{loopDriver}, kBanner, NotOpened(loopDriver) + DriverNotQueried(loopDriver)},
        // An empty argument is a name, and the empty name names nothing.
        {{""}, kBanner, NotOpened("") + kNoDriver},
    };
    for (const Case &c : cases)
        ExpectRun(c);
    close(sock);
}

// Read permission is bypassed for root, so a test run as root runs the tool
// as the unprivileged user and group 65534.
TEST(SigviewBadInput, FilesItMayNotRead) {
    TempDir dir;
    const RunOptions options = WithoutPrivileges();
    const std::string who = WhoRuns(options);
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0711));
    const std::string signature = "@#ACME:1.0#@ readable";
    const std::string readable = dir.Write("readable.bin", signature + "\n");
    ASSERT_EQ(0, chmod(readable.c_str(), 0644));
    const std::string secret = dir.Write("secret.bin", signature + "\n");
    const std::string secretDriver = dir.Write("secret.DRV", signature + "\n");
    const bool attributes = SetUserAttribute(secretDriver, ".VERSION", MultiValuedText("Secret driver"));
    const int attributeError = errno;
    const std::string closed = dir / "closed", inside = dir / "closed/inside.bin";
    ASSERT_EQ(0, mkdir(closed.c_str(), 0700));
    dir.Write("closed/inside.bin", signature + "\n");
    for (const std::string &path : {secret, secretDriver, closed})
        ASSERT_EQ(0, chmod(path.c_str(), 0));
    // The scratch directory can be removed only once it is open again.
    const struct Reopen {
        std::string path;
        ~Reopen() { chmod(path.c_str(), 0700); }
    } reopen{closed};

    // The tool must reach the scratch directory as that user, or every
    // answer below would be right for the wrong reason.
    ToolRun probe;
    try {
        probe = RunTool(SIGVIEW_PATH, {readable}, options);
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << "cannot run the tool as " << who << " here: " << e.what();
    }
    if (probe.out != AcmeDisplay(signature, "readable"))
        GTEST_SKIP() << "the tool run as " << who << " cannot read " << readable
                     << " (its directories are closed to other users); it printed:\n"
                     << probe.out << probe.err;

    std::vector<Case> cases = {
        {{secret}, kBanner, NotOpened(secret) + kNoDriver},
        // Existence is tested by looking at the name, which a closed
        // directory refuses.
        {{inside}, kBanner, NotOpened(inside) + kNoDriver},
    };
    if (attributes)
        // Attribute values are as closed as the bytes.
        cases.push_back({{secretDriver}, kBanner, NotOpened(secretDriver) + DriverNotQueried(secretDriver)});
    else
        std::printf("the .DRV case is left out: no user. attributes here (%s)\n", std::strerror(attributeError));
    for (const Case &c : cases)
        ExpectRun(c, options);
}

// A path of exactly `length` characters inside dir, ending in `ending`; the
// directories on the way are made, each name short enough for the host.
std::string PathOfLength(const TempDir &dir, std::size_t length, const std::string &ending) {
    std::string path = dir.Path();
    if (path.size() + 2 + ending.size() > length)
        throw std::invalid_argument("the scratch directory's path is too long for " + std::to_string(length));
    std::size_t left = length - path.size();  // the '/' of each name counted
    while (left > 250) {
        path += "/" + std::string(99, 'd');
        if (mkdir(path.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + path);
        left -= 100;
    }
    return path + "/" + std::string(left - 1 - ending.size(), 'n') + ending;
}

TEST(SigviewBadInput, NamesAtAndPastTheLengthLimit) {
    TempDir dir;
    const std::string driver = PathOfLength(dir, 259, ".DRV");
    const std::string tooLong = PathOfLength(dir, 260, ".bin");
    ASSERT_EQ(driver.size(), 259u);
    ASSERT_EQ(tooLong.size(), 260u);
    const std::string content = "no text\n";
    for (const std::string &path : {driver, tooLong}) {
        std::ofstream(path, std::ios::binary) << content;
        ASSERT_EQ(0, access(path.c_str(), R_OK)) << path;
    }
    const std::string pastPathMax(4097, 'n');
    const auto refused = [](const std::string &name) {
        return "Path/filename too long (at most 259 characters): " + name + "\n";
    };
    const Case cases[] = {
        // 259 characters reach every stage whole: the ".DRV" at their end
        // makes the driver stage read the attributes.
        {{driver}, kBanner + NoTexts(driver), kDriverNotRead},
        // One more is refused although the file exists; so is a name longer
        // than any path the host takes.
        {{tooLong}, kBanner, refused(tooLong)},
        {{pastPathMax}, kBanner, refused(pastPathMax)},
    };
    for (const Case &c : cases)
        ExpectRun(c);
}

// Headers whose offsets lead outside the file or back into it. The
// description is a bare revision, which only the executable header source
// accepts: the scan of the bytes looks for "@#".
TEST(SigviewBadInput, ExecutableHeadersCutShortOrPointingAway) {
    TempDir dir;
    const std::string text = "7.5 from the header";
    const std::string shown = BareDisplay(text, "7.05", "7.5");
    const std::string lx = WriteModule({ModuleFormat::kLX, text, kLxLibraryType});
    const std::string ne = WriteModule({ModuleFormat::kNE, text, kNeLibraryFlag});
    const auto size = static_cast<uint32_t>(lx.size());
    constexpr std::size_t kNewHeaderOffset = 0x3C, kLxTable = kModuleNewHeaderAt + 0x88,
                          kNeTable = kModuleNewHeaderAt + 0x2C;
    const auto patched = [](std::string bytes, std::size_t at, uint32_t value) {
        PutU32(bytes, at, value);
        return bytes;
    };
    // An LX header at offset 4, inside the MZ header: the new-header offset
    // at 0x3C lies inside it too.
    std::string inside(0x100, '\0');
    inside[0] = 'M';
    inside[1] = 'Z';
    PutU32(inside, kNewHeaderOffset, 4);
    inside[4] = 'L';
    inside[5] = 'X';
    PutU32(inside, 4 + 0x10, kLxLibraryType);
    PutU32(inside, 4 + 0x88, static_cast<uint32_t>(inside.size()));
    inside += static_cast<char>(text.size()) + text + "\0\0\0"s;
    // An LX signature as the file's last two bytes: the header ends there.
    std::string cutHeader = lx.substr(0, 0x80) + "LX";
    PutU32(cutHeader, kNewHeaderOffset, 0x80);

    const struct {
        const char *what;
        std::string bytes;
        bool shown;
    } files[] = {
        {"lx", lx, true},
        {"ne", ne, true},
        {"empty", "", false},
        {"mz-only", "MZ", false},
        {"header-past-end", patched(lx, kNewHeaderOffset, size), false},
        {"header-at-2g", patched(lx, kNewHeaderOffset, 0x80000000), false},
        {"header-at-4g", patched(lx, kNewHeaderOffset, 0xFFFFFFFF), false},
        {"header-is-mz", patched(lx, kNewHeaderOffset, 0), false},
        {"header-inside-mz", inside, true},
        {"header-cut", cutHeader, false},
        {"lx-table-0", patched(lx, kLxTable, 0), false},
        {"ne-table-0", patched(ne, kNeTable, 0), false},
        {"lx-table-past-end", patched(lx, kLxTable, size), false},
        {"ne-table-at-4g", patched(ne, kNeTable, 0xFFFFFFFF), false},
        // The description's length byte is the file's last byte.
        {"length-byte-last", lx.substr(0, kModuleNameTableAt + 1), false},
    };
    std::vector<Case> cases;
    for (const auto &file : files) {
        const std::string path = dir.Write(file.what, file.bytes);
        cases.push_back({{path}, file.shown ? shown : kBanner + NoTexts(path), file.shown ? "" : kNoDriver});
    }
    // A description cut by the end of the file ends there.
    const std::string cut = dir.Write("description-cut", lx.substr(0, kModuleNameTableAt + 4));
    cases.push_back({{cut}, BareDisplay("7.5", "7.05", "7.5"), ""});
    for (const Case &c : cases)
        ExpectRun(c);
}

// Values of 10 bytes or fewer hold no text: the text begins at byte 10,
// behind the five header words.
TEST(SigviewBadInput, AttributeValuesAroundTheirHeader) {
    TempDir dir;
    const std::string header = MultiValuedText("");
    const struct {
        const char *size;
        std::string value;
    } values[] = {{"0", ""}, {"9", header.substr(0, 9)}, {"10", header}};

    std::vector<Case> cases;
    for (const auto &value : values) {
        const std::string enhanced = dir.Write("enhanced-" + std::string(value.size) + ".bin", "no text\n");
        const std::string driver = dir.Write("driver-" + std::string(value.size) + ".DRV", "no text\n");
        if (!SetUserAttribute(enhanced, ".ENHVERSION", value.value)) {
            ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
            GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user. attributes";
        }
        ASSERT_TRUE(SetUserAttribute(driver, ".VERSION", value.value)) << std::strerror(errno);
        cases.push_back({{enhanced}, kBanner + NoTexts(enhanced), kNoDriver});
        cases.push_back({{driver}, kBanner + NoTexts(driver) + ".VERSION extended attribute: \n", ""});
    }
    // 11 bytes: a text of one character. A digit is a bare revision; a
    // letter is no signature, and the driver stage shows it.
    const std::string enhanced = dir.Write("enhanced-11.bin", "no text\n");
    const std::string driver = dir.Write("driver-11.DRV", "no text\n");
    ASSERT_TRUE(SetUserAttribute(enhanced, ".ENHVERSION", MultiValuedText("7")));
    ASSERT_TRUE(SetUserAttribute(driver, ".VERSION", MultiValuedText("x")));
    cases.push_back({{enhanced}, BareDisplay("7", "7.00", "7.0"), ""});
    cases.push_back({{driver}, kBanner + kMalformed + NoLanText(driver) + ".VERSION extended attribute: x\n", ""});
    // A directory carries attributes too: its bytes cannot be read, its
    // ".VERSION" can.
    const std::string folder = dir / "folder.DRV";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_TRUE(SetUserAttribute(folder, ".VERSION", MultiValuedText("Folder driver")));
    cases.push_back({{folder}, kBanner + ".VERSION extended attribute: Folder driver\n", NotOpened(folder)});
    for (const Case &c : cases)
        ExpectRun(c);
}

// The largest values a file system may hold. The library's own query blocks
// have 1 KiB, so the cascade's attribute queries are refused with the host's
// code; the driver's reply buffer is sized by the host, but a reply entry's
// value length has 16 bits, so it holds 65535 bytes and no more.
TEST(SigviewBadInput, AttributeValuesOf64KiB) {
    const std::string big = MultiValuedText("@#ACME:6.4#@ " + std::string(65536 - 10 - 13, 'b'));
    const std::string text = "Printer driver " + std::string(65535 - 10 - 15, 'p');
    const std::string largest = MultiValuedText(text);
    ASSERT_EQ(big.size(), 65536u);
    ASSERT_EQ(largest.size(), 65535u);

    // Many file systems keep an attribute within one block; a memory file
    // system takes values of the largest size the host allows.
    std::optional<TempDir> dir;
    std::string refusals;
    for (const char *base : {"", "/dev/shm"}) {
        if (*base != '\0')
            dir.emplace(base);
        else
            dir.emplace();
        const std::string probe = dir->Write("probe", "");
        if (SetUserAttribute(probe, ".ENHVERSION", big))
            break;
        refusals += (refusals.empty() ? "" : ", ") + dir->Path() + " (" + std::strerror(errno) + ")";
        dir.reset();
        if (access("/dev/shm", W_OK) != 0)
            break;
    }
    if (!dir)
        GTEST_SKIP() << "no scratch file system here takes a 64 KiB attribute value: " << refusals;
    if (!refusals.empty())
        std::printf("64 KiB attribute values are refused in %s: the files are made in %s\n", refusals.c_str(),
                    dir->Path().c_str());

    const std::string enhanced = dir->Write("enhanced.bin", "no text\n");
    const std::string driver = dir->Write("big.DRV", "no text\n");
    const std::string largestDriver = dir->Write("largest.DRV", "no text\n");
    ASSERT_TRUE(SetUserAttribute(enhanced, ".ENHVERSION", big));
    ASSERT_TRUE(SetUserAttribute(driver, ".VERSION", big));
    ASSERT_TRUE(SetUserAttribute(largestDriver, ".VERSION", largest));
    const std::string refused =
        "unknown return code " + std::to_string(ERANGE) + " from FileVerGetVersionStringFromFile\n";
    const Case cases[] = {
        // The refusal of ".ENHVERSION" only passes the turn to the next source.
        {{enhanced}, kBanner + NoTexts(enhanced), kNoDriver},
        // The refusal of ".VERSION", the last source, is the lookup's answer.
        {{driver}, kBanner + refused + NoLanText(driver), kDriverNotRead},
        {{largestDriver}, kBanner + refused + NoLanText(largestDriver) + ".VERSION extended attribute: " + text + "\n",
         ""},
    };
    for (const Case &c : cases)
        ExpectRun(c);
}

// Output that goes to a pipe gets the bytes of a name as they are.
TEST(SigviewBadInput, NamesWithControlBlankAndNonUtf8Bytes) {
    TempDir dir;
    const std::string names[] = {
        "two words", " leading blank", "trailing blank ", "tab\tand\nnewline", "bell\a escape\x1b[31m delete\x7f",
        "latin-1 \xe9t\xe9", "broken \xc3\x28 and \xff\xfe",
    };
    std::vector<Case> cases;
    for (const std::string &name : names) {
        const std::string path = dir.Write(name, "no text\n");
        cases.push_back({{path}, kBanner + NoTexts(path), kNoDriver});
    }
    const std::string driver = dir.Write("control\x01\x1b.DRV", "no text\n");
    cases.push_back({{driver}, kBanner + NoTexts(driver), kDriverNotRead});
    const std::string missing = dir / "missing \xff\x1b]0;title\a";
    cases.push_back({{missing}, kBanner, NotOpened(missing) + kNoDriver});
    for (const Case &c : cases)
        ExpectRun(c);
}

// A process that keeps cutting a file and writing it whole again until it
// is stopped. Every state of the file is a prefix of `bytes`.
class Rewriter {
public:
    Rewriter(const std::string &path, const std::string &bytes, const std::vector<std::size_t> &cuts) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("cannot fork");
        if (pid_ == 0) {
            // Ends with the test process, and by itself after a while.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const std::time_t stop = std::time(nullptr) + 300;
            for (std::size_t i = 0; std::time(nullptr) < stop; ++i) {
                const std::size_t cut = cuts[i % cuts.size()];
                if (ftruncate(fd, static_cast<off_t>(cut)) != 0 ||
                    pwrite(fd, bytes.data() + cut, bytes.size() - cut, static_cast<off_t>(cut)) < 0)
                    _exit(1);
            }
            _exit(0);
        }
        close(fd);
    }
    ~Rewriter() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Rewriter(const Rewriter &) = delete;
    Rewriter &operator=(const Rewriter &) = delete;

private:
    pid_t pid_;
};

TEST(SigviewBadInput, FileThatShrinksAndGrowsWhileItIsRead) {
    TempDir dir;
    std::string filler;
    while (filler.size() < 100000)
        filler += "filler line without any marker\n";
    const std::string signature = "@#ACME:1.0#@ grown";
    const std::string bytes = filler + signature + "\n";
    const std::string path = dir.Write("changing.bin", bytes);

    // What the tool may print for a prefix of the file: nothing found while
    // the signature has no closing '#' yet; the text up to the '#', which is
    // no signature; then the signature with as much of its description as
    // there is.
    std::set<std::pair<std::string, std::string>> possible = {
        {kBanner + NoTexts(path), kNoDriver},
        {kBanner + kMalformed + NoLanText(path), kNoDriver},
    };
    const std::size_t opening = signature.find("#@");
    for (std::size_t end = opening + 2; end <= signature.size(); ++end) {
        const std::string text = signature.substr(0, end);
        const std::size_t description = text.find_first_not_of(' ', opening + 2);
        possible.insert({AcmeDisplay(text, description == std::string::npos ? "" : text.substr(description)), ""});
    }

    // Cuts all over the file, and at every byte of the signature.
    std::vector<std::size_t> cuts = {0, 1, 32767, 32768, 50000, 65536, 99999};
    for (std::size_t i = 0; i <= signature.size() + 1; ++i)
        cuts.push_back(filler.size() + i);
    const Rewriter rewriter(path, bytes, cuts);
    std::set<std::pair<std::string, std::string>> seen;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ToolRun result = RunTool(SIGVIEW_PATH, {path});
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(possible.count({result.out, result.err}), 1u) << result.out << result.err;
        seen.insert({result.out, result.err});
    }
    RecordProperty("distinct_outputs", static_cast<int>(seen.size()));
}

// The time limit of the runs above: a program that hangs is killed, and
// the run says so.
TEST(RunTool, KillsARunThatOutlastsItsTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    RunOptions options;
    options.timeLimit = std::chrono::milliseconds(300);
    const ToolRun run = RunTool("/bin/sh", {"-c", "echo started; exec sleep 60"}, options);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.out, "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
