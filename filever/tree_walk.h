// The list of files that the show command looks at, in the order of its
// output: its PATHs as given and, with -r or -R, the regular files under
// each directory PATH.
#ifndef FILEVER_COMMAND_TREE_WALK_H
#define FILEVER_COMMAND_TREE_WALK_H

#include "command_host.h"
#include "library_answers.h"

#include <cstddef>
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
    // A kFile met inside a walk: where the name of its directory's entry
    // begins in path, behind the directory's path and its '/'; 0 for a PATH.
    std::size_t nameAt = 0;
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
// With warnings given, the warning lines are kept there, in order, for the
// caller to report: two walks may then run at once and still tell theirs
// in the order of their PATHs. A shallow walk takes the files of each
// directory PATH as above and enters none of its subdirectories.
std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, WalkMode mode,
                                       std::vector<std::string> *warnings = nullptr, bool shallow = false);

// The directories of the files met in a walk, opened to open the files by
// their names in them: the host then walks each directory's path once, not
// once for each file. The files of one directory follow each other in the
// list, so one directory is held open at a time.
class ItemDirectory {
public:
    // The handle of the open directory of a file met in a walk, or -1: for a
    // PATH, for a path too long for the host, and for a file whose directory
    // cannot be opened; such a file is looked up by its path (meeting the
    // same failure, if any).
    int Of(const ShowItem &item);

private:
    std::string path_;  // the directory's path, with its '/', open or refused
    CommandFile directory_;
};

// The answer for a file of the list, opened by its name in its directory
// when it can be (directories holds the directory open for the files of it
// that follow), else by its path.
FileAnswer LookUpItem(FILEVERCONTEXT &context, ItemDirectory &directories, const ShowItem &item);

#endif  // FILEVER_COMMAND_TREE_WALK_H
