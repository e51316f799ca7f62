#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool Output::Flush() {
    if (error_ == 0 && !buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size()))
        error_ = errno != 0 ? errno : EIO;
    buffer_.clear();
    return error_ == 0;
}

int Print(std::string_view text) {
    if (WriteAll(STDOUT_FILENO, text.data(), text.size()))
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
    // Nothing more can be done about an error line that cannot be written.
    (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

void ReportUsageError(std::string_view message) {
    std::string lines = "filever: ";
    lines += message;
    lines += "\nTry 'filever --help'.\n";
    (void)WriteAll(STDERR_FILENO, lines.data(), lines.size());
}
