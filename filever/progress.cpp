#include "progress.h"

#include "output.h"

#include <unistd.h>

#include <system_error>

namespace {

// Redraws of the line are this far apart at least.
constexpr std::chrono::milliseconds kRedrawPeriod{100};

std::string Counted(std::uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool ProgressWanted(bool noProgress) { return !noProgress && isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(bool enabled, std::chrono::milliseconds delay) {
    if (!enabled)
        return;
    try {
        drawer_ = std::thread([this, delay] { Draw(delay); });
    } catch (const std::system_error &) {
        // Without a thread the work goes on without the line.
    }
}

ProgressLine::~ProgressLine() {
    if (!drawer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    drawer_.join();
}

std::string ProgressLine::Text() const {
    return "filever: " + Counted(files_.load(std::memory_order_relaxed), "file", "files") + ", " +
           Counted(texts_.load(std::memory_order_relaxed), "text", "texts");
}

void ProgressLine::Draw(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, delay, [this] { return stop_; }))
        return;  // done before the line was due: nothing shown
    std::string shown;
    do {
        // The line is drawn without the lock, which only the destructor
        // waits for.
        lock.unlock();
        const std::string text = Text();
        if (text != shown) {
            ShowStatusLine(text);
            shown = text;
        }
        lock.lock();
    } while (!wake_.wait_for(lock, kRedrawPeriod, [this] { return stop_; }));
    ShowStatusLine({});
}
