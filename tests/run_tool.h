// Runs a built program with arguments and captures what it writes.
//
// When the environment variable FILEVER_TOOL_WRAPPER is set, every program
// runs under the command it holds: words separated by blanks, the first a
// program's path or a name found on PATH. The memory-checking pass of the
// end-to-end tests sets it to a valgrind command line.
#ifndef TESTS_RUN_TOOL_H
#define TESTS_RUN_TOOL_H

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct ToolRun {
    std::string out;        // standard output, byte for byte
    std::string err;        // standard error, byte for byte
    int status = -1;        // exit status, or -1 when the program did not exit normally
    bool timedOut = false;  // the run outlasted its time limit and was killed
};

// A user and group to run a program as; only a process running as root may
// take another identity.
struct RunAs {
    uid_t uid;
    gid_t gid;
};

// Long enough for a run under valgrind on a busy machine, short enough that
// a program that hangs fails its test instead of blocking the whole suite.
inline constexpr std::chrono::seconds kToolTimeLimit{30};

struct RunOptions {
    std::chrono::milliseconds timeLimit = kToolTimeLimit;
    std::optional<RunAs> user;  // run as this user, without supplementary groups
    std::string input;          // the file read as standard input; empty for /dev/null
};

// Options for a run that must meet read permissions: as the unprivileged
// user and group 65534 when the tests run as root, whom permissions do not
// stop; otherwise as the test's own user.
RunOptions WithoutPrivileges();
// Who such a run runs as, in words, for the reason of a skipped test.
std::string WhoRuns(const RunOptions &options);

// Runs `program` with `args` (argv[1] onward), standard input /dev/null or
// options.input. A run
// that outlasts the time limit is killed: timedOut is set and the output is
// what came before.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const RunOptions &options = {});

// Starts `program` with `args`, standard input closed and standard output
// and standard error on the descriptors given; returns its process id.
// Throws when the program cannot be started, also as `user`.
pid_t SpawnTool(const std::string &program, const std::vector<std::string> &args, int out, int err,
                const std::optional<RunAs> &user = std::nullopt, const std::string &input = "");

#endif  // TESTS_RUN_TOOL_H
