// Runs a step of the cascade on a file as a public lookup does: the file
// opened once for the lookup in the library's static context, the step given
// the context and the open file (or the file alone, for the steps that only
// read its header).
#ifndef FILEVER_TESTS_LOOKUP_HELPERS_H
#define FILEVER_TESTS_LOOKUP_HELPERS_H

#include "context.h"
#include "lookup_file.h"

#include <cstdint>
#include <type_traits>

// The step's code, or the host's code when the file cannot be opened.
template <typename Step, typename... Args>
uint32_t OnLookupFile(const char *path, Step step, Args... args) {
    ContextState &context = ClassicContext();
    LookupFile file(context.cBuf());
    if (const uint32_t rc = file.Open(path); rc != 0)
        return rc;
    if constexpr (std::is_invocable_v<Step, ContextState &, LookupFile &, Args...>)
        return step(context, file, args...);
    else
        return step(file, args...);
}

#endif  // FILEVER_TESTS_LOOKUP_HELPERS_H
