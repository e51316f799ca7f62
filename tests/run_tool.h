// Runs a built program with arguments and captures what it writes.
#ifndef TESTS_RUN_TOOL_H
#define TESTS_RUN_TOOL_H

#include <sys/types.h>

#include <string>
#include <vector>

struct ToolRun {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
    int status = -1;  // exit status, or -1 when the program did not exit normally
};

// Runs `program` with `args` (argv[1] onward), standard input closed.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &args);

// Starts `program` with `args`, standard input closed and standard output
// and standard error on the descriptors given; returns its process id.
pid_t SpawnTool(const std::string &program, const std::vector<std::string> &args, int out, int err);

#endif  // TESTS_RUN_TOOL_H
