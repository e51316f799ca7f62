// The list of files that the show command looks at, in the order of its
// output: its PATHs as given and, with -r, the regular files under each
// directory PATH.
#ifndef FILEVER_COMMAND_TREE_WALK_H
#define FILEVER_COMMAND_TREE_WALK_H

#include <string>
#include <vector>

// One line of the show command's output: a file to look up, or a name that
// the walk already found wrong.
struct ShowItem {
    enum class What {
        kFile,            // look it up
        kDirectory,       // a directory PATH without -r
        kUnlisted,        // a directory whose entries could not be read
    };
    What what = What::kFile;
    std::string path;
    int error = 0;  // kUnlisted: the host's errno value
};

// Every PATH in the order given. A directory PATH is, with `recursive`, the
// files under it, depth first, the names of each directory in byte-wise
// order; without it, a kDirectory item. Under a directory, regular files and
// symbolic links to regular files are taken (a link that leads nowhere too,
// for the lookup to report); links to directories are not followed, and
// FIFOs, sockets and devices are passed over. A directory that cannot be
// read is a kUnlisted item and the walk goes on beside it.
std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, bool recursive);

#endif  // FILEVER_COMMAND_TREE_WALK_H
