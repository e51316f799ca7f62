/*
 * Starts a program as a child process and collects its two output streams and its exit status.
 * RunTool makes a pipe for each stream, hands the write ends to SpawnTool, reads until both pipes
 * end or the deadline passes, and then reaps the child. SpawnTool builds the command line before
 * the fork and learns through a third pipe whether the exec succeeded. Its caller must wait for
 * the process and still owns the descriptors it passed in.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno for the message, so it must follow the failed call with nothing in between that
// could change errno.
void Check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
}

// The program a command word names: itself when it holds a '/', else the
// first executable of that name on PATH.
std::string ResolveProgram(const std::string &word) {
    if (word.find('/') != std::string::npos)
        return word;
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + word).c_str(), X_OK) == 0)
            return dir + "/" + word;
    throw std::runtime_error("FILEVER_TOOL_WRAPPER names " + word + ", which is not on PATH");
}

// The command that runs a program: the wrapper's words, if any, then the
// program and its arguments.
std::vector<std::string> CommandFor(const std::string &program, const std::vector<std::string> &args) {
    std::vector<std::string> command;
    if (const char *wrapper = std::getenv("FILEVER_TOOL_WRAPPER"); wrapper != nullptr) {
        std::istringstream words(wrapper);
        // The first word is resolved here because execve does not search PATH. A wrapper of blanks
        // only yields no words, and the program then runs directly.
        for (std::string word; words >> word;)
            command.push_back(command.empty() ? ResolveProgram(word) : word);
    }
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// Puts fd on target in the child. A descriptor already in its place only
// loses its close-on-exec flag.
bool PlaceDescriptor(int fd, int target) {
    if (fd == target)
        return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

// The child between fork and exec: async-signal-safe calls only. A failure
// is reported to the parent as the errno value on `report`.
[[noreturn]] void ExecChild(char *const argv[], int out, int err, const std::optional<RunAs> &user, const char *input,
                            int report) {
    bool ok = PlaceDescriptor(out, 1) && PlaceDescriptor(err, 2);
    if (ok) {
        // Opened before the change of user below, so the test's own rights apply to the input
        // file, not those of `user`.
        const int in = open(input != nullptr ? input : "/dev/null", O_RDONLY);
        ok = in >= 0 && PlaceDescriptor(in, 0);
        if (ok && in != 0)
            close(in);
    }
    // The groups go first: once setuid has given up root, setgroups and setgid would be refused.
    if (ok && user)
        ok = setgroups(0, nullptr) == 0 && setgid(user->gid) == 0 && setuid(user->uid) == 0;
    if (ok)
        execve(argv[0], argv, environ);
    const int error = errno;
    const ssize_t told = write(report, &error, sizeof error);
    (void)told;  // nothing more can be done about a report that failed
    _exit(127);
}

}  // namespace

pid_t SpawnTool(const std::string &program, const std::vector<std::string> &args, int out, int err,
                const std::optional<RunAs> &user, const std::string &input) {
    const std::vector<std::string> command = CommandFor(program, args);
    std::vector<char *> argv;
    // The pointers refer to the strings in `command`, which must stay unchanged until the child
    // has called execve.
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    // Closed on exec: the parent reads nothing from it once the program runs.
    int report[2];
    Check(pipe2(report, O_CLOEXEC) == 0, "pipe2");
    const pid_t pid = fork();
    if (pid == 0)
        ExecChild(argv.data(), out, err, user, input.empty() ? nullptr : input.c_str(), report[1]);
    const int forkError = errno;
    // With the parent's write end closed, the child's is the last one. A successful exec closes it
    // and the read below returns 0; a failed start sends an errno value first, so n > 0.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        errno = forkError;
        Check(false, "fork");
    }
    int childError = 0;
    ssize_t n;
    do {
        n = read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        // The child that failed to start is reaped here, since the caller gets no process id to
        // wait for.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(childError));
    }
    return pid;
}

ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const RunOptions &options) {
    int outPipe[2], errPipe[2];
    Check(pipe2(outPipe, O_CLOEXEC) == 0 && pipe2(errPipe, O_CLOEXEC) == 0, "pipe2");
    pid_t pid;
    try {
        pid = SpawnTool(program, args, outPipe[1], errPipe[1], options.user, options.input);
    } catch (...) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        throw;
    }
    // If the parent kept a write end open, the reads below would never see the end of the stream.
    close(outPipe[1]);
    close(errPipe[1]);
    const Clock::time_point deadline = Clock::now() + options.timeLimit;
    // Rounds toward zero: half a millisecond left counts as 0, which is time up.
    const auto msLeft = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    };

    ToolRun run;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && !run.timedOut) {
        const long long left = msLeft();
        if (left <= 0) {
            run.timedOut = true;
            break;
        }
        // Waits at most a second at a time, which also keeps the cast to int in range: 30000 ms
        // left gives 1000, 250 gives 250.
        const int ready = poll(fds, 2, static_cast<int>(left < 1000 ? left : 1000));
        if (ready < 0) {
            Check(errno == EINTR, "poll");
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips an entry whose descriptor is -1, so a finished stream can stay in the
            // array. A hang-up sets revents too, and the read then returns the remaining bytes or
            // 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);

    // The streams are closed, or the time is up; the program may still be on
    // its way out.
    if (run.timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    for (;;) {
        // Does not block while time is left, because a program may close its streams and keep
        // running. After SIGKILL the wait may block, as the child cannot ignore that signal.
        const pid_t done = waitpid(pid, &status, run.timedOut ? 0 : WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            Check(errno == EINTR, "waitpid");
        } else if (msLeft() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        } else {
            usleep(1000);
        }
    }
    run.status = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

RunOptions WithoutPrivileges() {
    RunOptions options;
    if (geteuid() == 0)
        options.user = RunAs{65534, 65534};
    return options;
}

std::string WhoRuns(const RunOptions &options) { return options.user ? "user 65534" : "the test's user"; }
