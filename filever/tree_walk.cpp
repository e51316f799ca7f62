#include "tree_walk.h"

#include "command_host.h"
#include "field_text.h"
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

std::string Join(const std::string &dir, const std::string &name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A directory being walked: its entries in output order and the next one to
// look at. Its device and inode tell a loop back to it.
struct Frame {
    std::string path;
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
    uint64_t device;
    uint64_t inode;
};

// The kind of the entry itself, asked of the host when the directory did
// not tell; kUnknown when the entry has gone, kRegular when the host cannot
// say (the lookup then meets the same error and reports it).
NameKind EntryKind(const std::string &path, NameKind kind) {
    if (kind != NameKind::kUnknown)
        return kind;
    NameInfo info;
    if (const int error = DescribeName(path, false, &info); error != 0)
        return error == ENOENT ? NameKind::kUnknown : NameKind::kRegular;
    return info.kind;
}

// The kind of what a symbolic link leads to: kUnknown when it leads nowhere
// (or round in a circle of links), kRegular when the host cannot say.
NameKind LinkTargetKind(const std::string &path) {
    NameInfo info;
    if (const int error = DescribeName(path, true, &info); error != 0)
        return error == ENOENT || error == ENOTDIR || error == ELOOP ? NameKind::kUnknown : NameKind::kRegular;
    return info.kind;
}

// A walk of the trees under directory PATHs. The way down is an explicit
// stack of frames, so that the depth of a tree costs heap, not the
// thread's stack; each directory is read whole and closed before its
// subdirectories are opened, so a deep tree holds one descriptor.
class Walker {
public:
    Walker(WalkMode mode, bool shallow, std::vector<ShowItem> &items, std::vector<std::string> *warnings)
        : mode_(mode), shallow_(shallow), items_(items), warnings_(warnings) {}

    void Walk(const std::string &root) {
        Enter(root, true);
        while (!stack_.empty()) {
            Frame &top = stack_.back();
            if (top.next == top.entries.size()) {
                stack_.pop_back();
                continue;
            }
            const DirectoryEntry &entry = top.entries[top.next++];
            // Taking the entry may push a frame, which moves top.
            const std::string path = Join(top.path, entry.name);
            Take(path, path.size() - entry.name.size(), entry.kind);
        }
    }

private:
    void Take(const std::string &path, std::size_t nameAt, NameKind kind) {
        kind = EntryKind(path, kind);
        if (kind == NameKind::kSymlink) {
            if (mode_ != WalkMode::kFollowLinks)
                return;
            kind = LinkTargetKind(path);
        }
        if (kind == NameKind::kDirectory) {
            if (!shallow_)
                Enter(path, false);
        }
        else if (kind == NameKind::kRegular)
            items_.push_back({ShowItem::What::kFile, path, 0, false, nameAt});
    }

    // Reads the directory and pushes its frame, or says why not.
    void Enter(const std::string &path, bool named) {
        // Under -r a directory met in the walk is opened without following
        // a link, which it may have become since it was listed.
        const bool followLink = named || mode_ != WalkMode::kSkipLinks;
        CommandFile directory;
        NameInfo info;
        int error = directory.OpenDirectory(path, followLink);
        if (error == 0)
            error = directory.Describe(&info);
        if (error != 0) {
            Unlisted(path, error, named);
            return;
        }
        if (OnTheWayDown(info)) {
            Warn(FieldText(path) + ": recursive directory loop");
            return;
        }
        Frame frame{path, {}, 0, info.device, info.inode};
        if (error = directory.ReadDirectory(&frame.entries); error != 0) {
            Unlisted(path, error, named);
            return;
        }
        std::sort(frame.entries.begin(), frame.entries.end(),
                  [](const DirectoryEntry &a, const DirectoryEntry &b) { return a.name < b.name; });
        stack_.push_back(std::move(frame));
    }

    void Unlisted(const std::string &path, int error, bool named) {
        items_.push_back({ShowItem::What::kUnlisted, path, error, named, 0});
    }

    void Warn(std::string line) {
        if (warnings_ != nullptr)
            warnings_->push_back(std::move(line));
        else
            ReportError(line);
    }

    bool OnTheWayDown(const NameInfo &info) const {
        return std::any_of(stack_.begin(), stack_.end(),
                           [&](const Frame &f) { return f.device == info.device && f.inode == info.inode; });
    }

    const WalkMode mode_;
    const bool shallow_;
    std::vector<ShowItem> &items_;
    std::vector<std::string> *warnings_;
    std::vector<Frame> stack_;
};

}  // namespace

std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, WalkMode mode,
                                       std::vector<std::string> *warnings, bool shallow) {
    std::vector<ShowItem> items;
    for (const std::string &path : paths) {
        NameInfo info;
        if (DescribeName(path, true, &info) == 0 && info.kind == NameKind::kDirectory) {
            if (mode == WalkMode::kNone)
                items.push_back({ShowItem::What::kDirectory, path, 0, true, 0});
            else
                Walker(mode, shallow, items, warnings).Walk(path);
        } else {
            // Anything else, there or not, is the library's to judge.
            items.push_back({ShowItem::What::kFile, path, 0, true, 0});
        }
    }
    return items;
}

int ItemDirectory::Of(const ShowItem &item) {
    // A path too long for the host to open stays so: its file is looked up
    // by its path, which the host refuses as it always did.
    if (item.nameAt == 0 || item.path.size() >= PATH_MAX)
        return -1;
    const std::string_view directory(item.path.data(), item.nameAt);
    if (directory != path_) {
        path_.assign(directory);
        // One that does not open leaves its files to be looked up by path.
        directory_.OpenSearchDirectory(path_);
    }
    return directory_.IsOpen() ? directory_.Handle() : -1;
}

FileAnswer LookUpItem(FILEVERCONTEXT &context, ItemDirectory &directories, const ShowItem &item) {
    const int directory = directories.Of(item);
    return directory >= 0 ? LookUpFileAt(context, directory, item.path.c_str() + item.nameAt)
                          : LookUpFile(context, item.path);
}
