// The progress line of long walks: drawn on a terminal only, in place,
// kept below the error lines and the output that share the terminal, and
// gone at the end.
#include "progress.h"

#include "capture_output.h"
#include "output.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal in raw mode in place of standard error, and of
// standard output if asked, until Finish; a thread gathers every byte that
// reaches it, so that no write waits for a reader.
class TerminalCapture {
public:
    // Null when this system offers no pseudo-terminal.
    static std::unique_ptr<TerminalCapture> Open(bool alsoOutput) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0)
            return nullptr;
        char name[128];
        int slave = -1;
        termios mode{};
        if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0 ||
            (slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 || tcgetattr(slave, &mode) != 0) {
            close(master);
            return nullptr;
        }
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
        return std::unique_ptr<TerminalCapture>(new TerminalCapture(master, slave, alsoOutput));
    }
    ~TerminalCapture() { Finish(); }
    TerminalCapture(const TerminalCapture &) = delete;
    TerminalCapture &operator=(const TerminalCapture &) = delete;

    // Waits, at most 10 s, until the bytes so far hold text.
    bool WaitFor(const std::string &text) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 10s, [&] { return bytes_.find(text) != std::string::npos; });
    }

    // Puts standard error and output back and returns every byte the
    // terminal received.
    std::string Finish() {
        if (slave_ >= 0) {
            for (const auto &[fd, saved] : saved_) {
                dup2(saved, fd);
                close(saved);
            }
            // With its last descriptor closed, the terminal hands over the
            // rest and then ends the reader.
            close(slave_);
            slave_ = -1;
            reader_.join();
            close(master_);
        }
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    TerminalCapture(int master, int slave, bool alsoOutput) : master_(master), slave_(slave) {
        for (const int fd : {STDERR_FILENO, STDOUT_FILENO}) {
            if (fd == STDOUT_FILENO && !alsoOutput)
                break;
            saved_.emplace_back(fd, dup(fd));
            dup2(slave, fd);
        }
        reader_ = std::thread([this] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = read(master_, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return;
                const std::lock_guard lock(mutex_);
                bytes_.append(chunk, static_cast<std::size_t>(n));
                arrived_.notify_all();
            }
        });
    }

    int master_;
    int slave_;
    std::vector<std::pair<int, int>> saved_;  // descriptor, its copy from before
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string bytes_;
};

// What a person sees on a terminal after these bytes: a carriage return
// goes back to the start of the line, a line feed to the start of the next,
// and other bytes write over what is there. Lines without trailing blanks.
std::vector<std::string> Screen(const std::string &bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string &line = lines.back();
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    for (std::string &line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

// Counts and error lines from several threads while the line is shown;
// then output and an error line from here. Each goes above the line, which
// is drawn again after it, and at the end nothing of the line is left.
TEST(ProgressLine, DrawsInPlaceAndErasesItself) {
    const std::unique_ptr<TerminalCapture> terminal = TerminalCapture::Open(true);
    if (!terminal)
        GTEST_SKIP() << "no pseudo-terminal here";
    constexpr int kThreads = 4, kFiles = 250, kErrors = 5;
    bool drawn = false, counted = false, redrawn = false;
    {
        ProgressLine line(true, 20ms);
        drawn = terminal->WaitFor("\rfilever: 0 files, 0 texts");
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&line, t] {
                for (int i = 0; i < kFiles; ++i) {
                    line.FileDone();
                    if (i < kErrors)
                        ReportError("thread " + std::to_string(t) + ": error " + std::to_string(i));
                }
                line.TextsFound(2);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        counted = terminal->WaitFor("\rfilever: 1000 files, 8 texts");
        Print("output line\n");
        ReportError("last error");
        redrawn = terminal->WaitFor("filever: last error\nfilever: 1000 files, 8 texts");
    }
    const std::string bytes = terminal->Finish();
    EXPECT_TRUE(drawn && counted && redrawn) << testing::PrintToString(bytes);

    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kErrors; ++i)
            expected.push_back("filever: thread " + std::to_string(t) + ": error " + std::to_string(i));
    }
    std::vector<std::string> screen = Screen(bytes);
    ASSERT_GE(screen.size(), expected.size()) << testing::PrintToString(bytes);
    std::sort(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    expected.insert(expected.end(), {"output line", "filever: last error", ""});
    EXPECT_EQ(screen, expected) << testing::PrintToString(bytes);
}

// Disabled, or destroyed before its delay is over, the line writes nothing,
// and the destructor does not wait for the delay.
TEST(ProgressLine, NothingWhenDisabledOrDoneEarly) {
    struct Case {
        bool enabled;
        std::chrono::milliseconds delay;
    } const cases[] = {{false, 0ms}, {true, 60s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enabled);
        const std::unique_ptr<TerminalCapture> terminal = TerminalCapture::Open(false);
        if (!terminal)
            GTEST_SKIP() << "no pseudo-terminal here";
        const auto start = std::chrono::steady_clock::now();
        {
            ProgressLine line(c.enabled, c.delay);
            line.FileDone();
            line.TextsFound(1);
            std::this_thread::sleep_for(200ms);
            ReportError("plain");
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(terminal->Finish(), "filever: plain\n");
        EXPECT_LT(took, 10s);
    }
}

TEST(ProgressLine, WantedOnlyOnATerminalWithoutTheOption) {
    const std::unique_ptr<TerminalCapture> terminal = TerminalCapture::Open(false);
    if (!terminal)
        GTEST_SKIP() << "no pseudo-terminal here";
    const bool onTerminal = ProgressWanted(false);
    const bool turnedOff = ProgressWanted(true);
    terminal->Finish();
    EXPECT_TRUE(onTerminal);
    EXPECT_FALSE(turnedOff);
    // Standard error to a file.
    bool toFile = true;
    CaptureOutput([&] { toFile = ProgressWanted(false); });
    EXPECT_FALSE(toFile);
}

}  // namespace
