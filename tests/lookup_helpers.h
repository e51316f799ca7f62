// Runs a step of the cascade on a file as a public lookup does: the file
// opened once for the lookup in the library's static context, the step given
// the context and the open file (or the file alone, for the steps that only
// read its header).
#ifndef FILEVER_TESTS_LOOKUP_HELPERS_H
#define FILEVER_TESTS_LOOKUP_HELPERS_H

#include "context.h"
#include "lookup_file.h"
#include "source_text.h"

#include <cstdint>
#include <type_traits>

// What a step returns when the file cannot be opened: the host's code.
template <typename Result>
Result NotOpened(uint32_t code) {
    if constexpr (std::is_same_v<Result, SourceText>)
        return SourceText{code, {}};
    else
        return code;
}

// The step's result (a code, or a source's text), or the host's code when
// the file cannot be opened.
template <typename Step, typename... Args>
auto OnLookupFile(const char *path, Step step, Args... args) {
    ContextState &context = ClassicContext();
    LookupFile file(context.cBuf());
    const uint32_t rc = file.Open(path);
    if constexpr (std::is_invocable_v<Step, ContextState &, LookupFile &, Args...>) {
        if (rc != 0)
            return NotOpened<std::invoke_result_t<Step, ContextState &, LookupFile &, Args...>>(rc);
        return step(context, file, args...);
    } else {
        if (rc != 0)
            return NotOpened<std::invoke_result_t<Step, LookupFile &, Args...>>(rc);
        return step(file, args...);
    }
}

#endif  // FILEVER_TESTS_LOOKUP_HELPERS_H
