#include "worker_slices.h"

#include <sched.h>

#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fewer items than this per worker do not pay for the worker's start.
constexpr std::size_t kMinSliceItems = 16;
constexpr unsigned kMaxDefaultWorkers = 8;
// Bounds the processes one command starts, whatever -j asks.
constexpr unsigned kMaxWorkers = 256;

struct Worker {
    pid_t pid = -1;
    int fd = -1;           // read end of the worker's pipe; -1 once at its end
    std::string pending;   // output that waits for the slices before it
};

// Starts a worker on [begin, end); false when no process can be made.
bool StartWorker(Worker &worker, std::size_t begin, std::size_t end, const SliceJob &job,
                 const std::vector<Worker> &started) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The worker holds only its own pipe's write end, so that each pipe
        // ends when its worker does.
        close(fds[0]);
        for (const Worker &other : started)
            if (other.fd >= 0)
                close(other.fd);
        _exit(job(begin, end, fds[1]));
    }
    close(fds[1]);
    worker.pid = pid;
    worker.fd = fds[0];
    return true;
}

// Copies the workers' outputs to standard output in slice order: the
// output of the first unfinished slice as it comes, the others' kept
// until their turn. False when standard output refused a write.
bool CopyOutputs(std::vector<Worker> &workers) {
    bool written = true;
    const auto emit = [&written](const char *data, std::size_t size) {
        if (written && !WriteAll(STDOUT_FILENO, data, size)) {
            written = false;
            ReportError(std::string("standard output: ") + std::strerror(errno));
        }
    };
    std::size_t current = 0;
    std::vector<pollfd> fds;
    std::vector<std::size_t> owners;
    while (current < workers.size()) {
        fds.clear();
        owners.clear();
        for (std::size_t i = current; i < workers.size(); ++i)
            if (workers[i].fd >= 0) {
                fds.push_back({workers[i].fd, POLLIN, 0});
                owners.push_back(i);
            }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents == 0)
                continue;
            Worker &worker = workers[owners[k]];
            char chunk[64 * 1024];
            const ssize_t n = read(worker.fd, chunk, sizeof chunk);
            if (n > 0) {
                if (owners[k] == current)
                    emit(chunk, static_cast<std::size_t>(n));
                else
                    worker.pending.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(worker.fd);
                worker.fd = -1;
            }
        }
        while (current < workers.size() && workers[current].fd < 0) {
            ++current;
            if (current < workers.size()) {
                emit(workers[current].pending.data(), workers[current].pending.size());
                workers[current].pending = std::string();
            }
        }
    }
    for (Worker &worker : workers)
        if (worker.fd >= 0) {
            close(worker.fd);
            worker.fd = -1;
        }
    return written;
}

// The status of a finished worker; an end other than with one of the
// command's statuses is reported.
int WaitFor(const Worker &worker) {
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0)
        if (errno != EINTR) {
            ReportError(std::string("lost a worker process: ") + std::strerror(errno));
            return kStatusUnreadable;
        }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == kStatusOk || code == kStatusNotFound || code == kStatusUnreadable)
            return code;
        ReportError("a worker process failed with exit status " + std::to_string(code));
    } else if (WIFSIGNALED(status)) {
        ReportError(std::string("a worker process was killed by signal ") + std::to_string(WTERMSIG(status)) +
                    " (" + strsignal(WTERMSIG(status)) + ")");
    }
    return kStatusUnreadable;
}

}  // namespace

// The processors this process may run on, which a CPU set (taskset, a
// container's quota of processors) may make fewer than those online.
unsigned DefaultWorkers() {
    long usable = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        usable = CPU_COUNT(&set);
    if (usable < 1)
        usable = sysconf(_SC_NPROCESSORS_ONLN);
    if (usable < 1)
        return 1;
    return static_cast<unsigned>(std::min<long>(usable, kMaxDefaultWorkers));
}

int RunInSlices(std::size_t count, unsigned workers, const SliceJob &job) {
    const std::size_t useful = std::max<std::size_t>(1, count / kMinSliceItems);
    const std::size_t slices = std::min<std::size_t>({workers, useful, kMaxWorkers});
    if (slices <= 1)
        return job(0, count, STDOUT_FILENO);

    std::vector<Worker> started;
    started.reserve(slices);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < slices; ++i) {
        const std::size_t end = count * (i + 1) / slices;
        Worker worker;
        if (!StartWorker(worker, begin, end, job, started))
            break;  // the rest is done here, after the workers
        started.push_back(std::move(worker));
        begin = end;
    }
    int status = CopyOutputs(started) ? kStatusOk : kStatusUnreadable;
    for (const Worker &worker : started)
        status = WorseStatus(status, WaitFor(worker));
    if (begin < count)
        status = WorseStatus(status, job(begin, count, STDOUT_FILENO));
    return status;
}
