// A status line on standard error while the show command works through a
// long list of files: "filever: 12345 files, 678 texts", drawn again in
// place as the counts grow, and erased at the end. It is for a person at a
// terminal, so it shows only there, and only once the work has taken a
// while.
#ifndef FILEVER_COMMAND_PROGRESS_H
#define FILEVER_COMMAND_PROGRESS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Whether to show progress: not with --no-progress (noProgress), and only
// when standard error is a terminal.
bool ProgressWanted(bool noProgress);

// The counts, bumped by any thread, and a thread of its own that draws them
// through ShowStatusLine (output.h) at most ten times a second, from `delay`
// after the object was made until it is destroyed, which erases the line
// and joins the thread. Disabled, it starts no thread and writes nothing.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled, std::chrono::milliseconds delay = std::chrono::seconds(1));
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // A file has been looked up.
    void FileDone() { files_.fetch_add(1, std::memory_order_relaxed); }
    // Files looked up have shown n texts.
    void TextsFound(unsigned n) { texts_.fetch_add(n, std::memory_order_relaxed); }

private:
    // The line for the counts as they stand.
    std::string Text() const;
    void Draw(std::chrono::milliseconds delay);

    std::atomic<std::uint64_t> files_{0};
    std::atomic<std::uint64_t> texts_{0};
    std::mutex mutex_;  // guards stop_; the workers never take it
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread drawer_;
};

#endif  // FILEVER_COMMAND_PROGRESS_H
