// The one way a fuzz target reports a broken promise: it names the condition
// and aborts, so that libFuzzer keeps the input that broke it.
#ifndef FILEVER_FUZZ_CHECK_H
#define FILEVER_FUZZ_CHECK_H

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>

// The message goes out through the sanitizers' report stream, which is
// standard error or, when libFuzzer closes standard error (-close_fd_mask),
// the copy of it that libFuzzer keeps for its own reports.
[[noreturn]] inline void FuzzCheckFailed(const char *condition, const char *file, int line) {
    char message[512];
    std::snprintf(message, sizeof message, "%s:%d: check failed: %s", file, line, condition);
    __sanitizer_report_error_summary(message);
    std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

#endif  // FILEVER_FUZZ_CHECK_H
