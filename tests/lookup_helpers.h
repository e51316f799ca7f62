// Runs a step of the cascade on a file as a public lookup does: the file
// opened once for the lookup, the step given the open file.
#ifndef FILEVER_TESTS_LOOKUP_HELPERS_H
#define FILEVER_TESTS_LOOKUP_HELPERS_H

#include "lookup_file.h"

#include <cstdint>

// The step's code, or the host's code when the file cannot be opened.
template <typename Step, typename... Args>
uint32_t OnLookupFile(const char *path, Step step, Args... args) {
    LookupFile file;
    if (const uint32_t rc = file.Open(path); rc != 0)
        return rc;
    return step(file, args...);
}

#endif  // FILEVER_TESTS_LOOKUP_HELPERS_H
