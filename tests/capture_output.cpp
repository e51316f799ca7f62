#include "capture_output.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

// A sanitizer's report of a fault inside the captured code would go to the
// captured standard error and be lost with the process; it is sent to the
// test's own standard error instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define CAPTURE_SANITIZER_REPORTS 1
#endif

namespace {

// Descriptor fd writes to a fresh unnamed file until Restore.
class Redirect {
public:
    explicit Redirect(int fd) : fd_(fd), file_(std::tmpfile()), saved_(dup(fd)) {
        if (file_ == nullptr || saved_ < 0 || dup2(fileno(file_), fd) < 0)
            throw std::runtime_error("cannot redirect a descriptor");
    }
    ~Redirect() {
        Restore();
        std::fclose(file_);
    }
    Redirect(const Redirect &) = delete;
    Redirect &operator=(const Redirect &) = delete;

    void Restore() {
        if (saved_ < 0)
            return;
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int Saved() const { return saved_; }
    std::string Contents() const {
        std::string bytes;
        std::rewind(file_);
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            bytes.append(chunk, n);
        return bytes;
    }

private:
    int fd_;
    std::FILE *file_;
    int saved_;
};

}  // namespace

Captured CaptureOutput(const std::function<void()> &body) {
    std::fflush(stdout);
    std::fflush(stderr);
    Redirect out(1), err(2);
#ifdef CAPTURE_SANITIZER_REPORTS
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(err.Saved())));
#endif
    body();
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef CAPTURE_SANITIZER_REPORTS
    __sanitizer_set_report_fd(reinterpret_cast<void *>(std::intptr_t{2}));
#endif
    out.Restore();
    err.Restore();
    return Captured{out.Contents(), err.Contents()};
}
