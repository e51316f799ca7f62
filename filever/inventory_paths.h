// Where a file lies inside its side of a comparison: the path that diff
// matches files by, and that show --hash stores in each JSON line as
// "inside", so that an inventory compares with a tree or another inventory
// wherever the tree it was made from lay.
#ifndef FILEVER_COMMAND_INVENTORY_PATHS_H
#define FILEVER_COMMAND_INVENTORY_PATHS_H

#include <string>
#include <vector>

// A file PATH of the command line: its last name. A file met inside a walk
// of a directory PATH: its path below that directory. operands are the
// command's PATHs, the walk's roots.
std::string PathInside(const std::string &path, bool named, const std::vector<std::string> &operands);

// Whether path is root itself or lies below it, by their names as written
// ("d/e" lies under "d" and "d/", "de" under neither); trailing slashes do
// not count.
bool LiesUnder(const std::string &path, const std::string &root);

// The inside of show --relative-to=ROOT: every path below root, a PATH of
// the command line too; root itself, a file given as a PATH, is its last
// name as PathInside gives it. named tells whether the member of an
// archive lies inside it as inside a PATH (MemberInside).
bool NamedInside(const std::string &path, bool named, const std::string &root);

// A member of an archive: its name when the archive is a PATH of the
// command line, else the archive's inside, ':' and the member's name; a
// name's leading "./" is dropped.
// memberPath is the member's ARCHIVE:MEMBER, archivePath its outermost
// archive's path.
std::string MemberInside(const std::string &archiveInside, bool archiveNamed, const std::string &archivePath,
                         const std::string &memberPath);

#endif  // FILEVER_COMMAND_INVENTORY_PATHS_H
