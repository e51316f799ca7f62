// Work over a list cut into contiguous slices, each done by a worker
// process that writes its slice's output into a pipe; the parent copies the
// outputs to standard output in slice order, so the output is byte for byte
// that of one process doing all. Processes, not threads: the library keeps
// its working storage in static buffers and is not re-entrant, and each
// worker has its own copy of them.
#ifndef FILEVER_COMMAND_WORKER_SLICES_H
#define FILEVER_COMMAND_WORKER_SLICES_H

#include <cstddef>
#include <functional>

// Does items [begin, end) writing their output to fd; returns their exit
// status (0, 1 or 3).
using SliceJob = std::function<int(std::size_t begin, std::size_t end, int fd)>;

// Runs job over count items in at most `workers` worker processes, none
// for a list too short to gain from them (then job runs here on standard
// output). Returns the most serious status of all slices.
int RunInSlices(std::size_t count, unsigned workers, const SliceJob &job);

// The default number of workers: the processors online, at most 8.
unsigned DefaultWorkers();

#endif  // FILEVER_COMMAND_WORKER_SLICES_H
