#include "run_on_terminal.h"

#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

void Check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + " failed");
}

// Reads what fd holds into sink: until it would block (true) or until the
// writing side is gone (false).
bool Drain(int fd, std::string *sink) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            sink->append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: nothing more for now. 0 (a pipe's end) or EIO (a terminal
        // without its other side): nothing more at all.
        return n < 0 && errno == EAGAIN;
    }
}

}  // namespace

std::optional<TerminalRun> RunOnTerminal(const std::string &program, const std::vector<std::string> &args,
                                         bool errToTerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return std::nullopt;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return std::nullopt;
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(slave >= 0, "open of the terminal");
    termios mode{};
    Check(tcgetattr(slave, &mode) == 0, "tcgetattr");
    cfmakeraw(&mode);
    Check(tcsetattr(slave, TCSANOW, &mode) == 0, "tcsetattr");
    int errPipe[2];
    Check(pipe2(errPipe, O_CLOEXEC) == 0, "pipe2");

    const pid_t pid = SpawnTool(program, args, slave, errToTerminal ? slave : errPipe[1]);
    close(errPipe[1]);

    // Read while the program runs, so that it never blocks on a full
    // terminal. Once it has ended and the last side of the terminal is
    // closed, the rest is read up to the hang-up (EIO), which the host
    // signals only after every byte written has been delivered.
    fcntl(master, F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    TerminalRun run;
    int status = 0;
    bool errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + kToolTimeLimit;
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        poll(fds, errOpen ? 2 : 1, 50);
        Drain(master, &run.terminal);
        if (errOpen)
            errOpen = Drain(errPipe[0], &run.err);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        Check(done >= 0 || errno == EINTR, "waitpid");
        if (done == pid)
            break;
        // A program that outlasts the time limit is killed; the next wait
        // collects it.
        if (!run.timedOut && std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
    }
    close(slave);
    fcntl(master, F_SETFL, 0);
    fcntl(errPipe[0], F_SETFL, 0);
    Drain(master, &run.terminal);
    if (errOpen)
        Drain(errPipe[0], &run.err);
    close(master);
    close(errPipe[0]);
    run.status = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
