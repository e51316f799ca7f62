// Runs a built program with its standard output (and, if asked, its standard
// error) on a pseudo-terminal, as when a user runs it in a console window.
#ifndef TESTS_RUN_ON_TERMINAL_H
#define TESTS_RUN_ON_TERMINAL_H

#include <optional>
#include <string>
#include <vector>

struct TerminalRun {
    std::string terminal;  // the bytes the terminal received
    std::string err;       // standard error when it went to a pipe instead
    int status = -1;       // exit status, or -1 when the program did not exit normally
    bool timedOut = false; // the run outlasted the time limit of RunTool and was killed
};

// Runs `program` with `args`, standard input closed. The terminal is in raw
// mode, so it passes the program's bytes unchanged (no CR is added before a
// line feed). Standard error goes to the terminal as well when errToTerminal
// is set, else to a pipe. A run that outlasts kToolTimeLimit is killed.
// Empty when this system offers no pseudo-terminal.
std::optional<TerminalRun> RunOnTerminal(const std::string &program, const std::vector<std::string> &args,
                                         bool errToTerminal);

#endif  // TESTS_RUN_ON_TERMINAL_H
