// The list of files that the show command looks at, in the order of its
// output: its PATHs as given and, with -r or -R, the regular files under
// each directory PATH.
#ifndef FILEVER_COMMAND_TREE_WALK_H
#define FILEVER_COMMAND_TREE_WALK_H

#include <string>
#include <vector>

// One line of the show command's output: a file to look up, or a name that
// the walk already found wrong.
struct ShowItem {
    enum class What {
        kFile,            // look it up
        kDirectory,       // a directory PATH without -r or -R
        kUnlisted,        // a directory whose entries could not be read
    };
    What what = What::kFile;
    std::string path;
    int error = 0;       // kUnlisted: the host's errno value
    bool named = false;  // a PATH of the command line, not a name met inside a walk
};

// What becomes of a directory PATH.
enum class WalkMode {
    kNone,         // it is a kDirectory item
    kSkipLinks,    // -r: the files under it; symbolic links inside are not followed
    kFollowLinks,  // -R: the files under it; symbolic links inside are followed
};

// Every PATH in the order given; a PATH is followed when it is a symbolic
// link. A directory PATH is, in a walk, the files under it, depth first, the
// names of each directory in byte-wise order. Inside a walk regular files
// are taken and FIFOs, sockets and devices passed over; symbolic links are
// passed over with kSkipLinks, and with kFollowLinks taken as what they lead
// to, a link that leads nowhere being passed over too. A directory already
// on the way down (the same device and inode) is not entered again: a
// warning line on standard error says so. A directory that cannot be read,
// or whose path is too long for the host, is a kUnlisted item and the walk
// goes on beside it. Anything else given as a PATH (there or not) is a kFile
// item, for the lookup to judge.
std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, WalkMode mode);

#endif  // FILEVER_COMMAND_TREE_WALK_H
