#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

bool WriteAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// The status line as shown at the foot of standard error, empty when none
// is. The lock keeps its drawing apart from the lines written around it; it
// is held for one short write, or for a write to the terminal that the
// status line shares.
std::mutex statusLock;
std::string statusShown;

// The bytes that take the status line shown away: to the start of the line,
// blanks over it, to the start again. Called under statusLock.
std::string Erasure() {
    if (statusShown.empty())
        return {};
    std::string bytes = "\r";
    bytes.append(statusShown.size(), ' ');
    bytes += '\r';
    return bytes;
}

// Writes the lines to standard error above the status line.
void WriteErrorLines(const std::string &lines) {
    const std::lock_guard lock(statusLock);
    const std::string bytes = Erasure() + lines + statusShown;
    // Nothing more can be done about an error line that cannot be written.
    (void)WriteAll(STDERR_FILENO, bytes.data(), bytes.size());
}

// WriteAll for the command's output. Written to a terminal while a status
// line is shown, which is then most likely on the same terminal, the bytes
// go where the status line was, and it is drawn again after them. Without a
// status line, which is the rule, the terminal is not even asked about.
bool WriteOutput(int fd, const char *data, std::size_t size) {
    std::unique_lock lock(statusLock);
    if (statusShown.empty() || isatty(fd) != 1) {
        lock.unlock();
        return WriteAll(fd, data, size);
    }
    const std::string erasure = Erasure();
    (void)WriteAll(STDERR_FILENO, erasure.data(), erasure.size());
    const bool written = WriteAll(fd, data, size);
    const int error = errno;
    (void)WriteAll(STDERR_FILENO, statusShown.data(), statusShown.size());
    errno = error;
    return written;
}

}  // namespace

void ShowStatusLine(std::string_view text) {
    const std::lock_guard lock(statusLock);
    if (text.empty() && statusShown.empty())
        return;
    // A longer line covers the one before; a shorter one needs it erased.
    std::string bytes = text.size() < statusShown.size() ? Erasure() : "\r";
    bytes += text;
    statusShown = text;
    (void)WriteAll(STDERR_FILENO, bytes.data(), bytes.size());
}

bool Output::Flush() {
    if (error_ == 0 && !buffer_.empty() && !WriteOutput(fd_, buffer_.data(), buffer_.size()))
        error_ = errno != 0 ? errno : EIO;
    buffer_.clear();
    return error_ == 0;
}

int Print(std::string_view text) {
    if (WriteOutput(STDOUT_FILENO, text.data(), text.size()))
        return kStatusOk;
    ReportError(std::string("standard output: ") + std::strerror(errno));
    return kStatusUnreadable;
}

int PrintLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    return Print(text);
}

int FinishStandardOutput(Output &out) {
    if (out.Flush())
        return kStatusOk;
    ReportError(std::string("standard output: ") + std::strerror(out.Error()));
    return kStatusUnreadable;
}

void ReportError(std::string_view message) {
    std::string line = "filever: ";
    line += message;
    line += '\n';
    WriteErrorLines(line);
}

void ReportUsageError(std::string_view message) {
    std::string lines = "filever: ";
    lines += message;
    lines += "\nTry 'filever --help'.\n";
    WriteErrorLines(lines);
}
