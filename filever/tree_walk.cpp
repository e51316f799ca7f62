#include "tree_walk.h"

#include "field_text.h"
#include "output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

struct Entry {
    std::string name;
    unsigned char type;  // DT_* of the entry itself, DT_UNKNOWN when the file system does not say
};

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

std::string Join(const std::string &dir, const std::string &name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A directory being walked: its entries in output order and the next one to
// look at. Its device and inode tell a loop back to it.
struct Frame {
    std::string path;
    std::vector<Entry> entries;
    std::size_t next = 0;
    dev_t device;
    ino_t inode;
};

// The names in a directory, without "." and "..". False, with errno set,
// when it cannot be read to its end.
bool ReadEntries(DIR *stream, std::vector<Entry> &entries) {
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(stream);
        if (entry == nullptr)
            return errno == 0;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({name, entry->d_type});
    }
}

// The DT_* type of a file mode; DT_FIFO stands for every kind that is
// passed over.
unsigned char TypeOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return DT_REG;
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISLNK(mode))
        return DT_LNK;
    return DT_FIFO;
}

// The type of the entry itself, asked of the host when the directory did
// not tell; DT_UNKNOWN when the entry has gone, DT_REG when the host cannot
// say (the lookup then meets the same error and reports it).
unsigned char EntryType(const std::string &path, unsigned char type) {
    if (type != DT_UNKNOWN)
        return type;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? DT_UNKNOWN : DT_REG;
    return TypeOfMode(st.st_mode);
}

// The type of what a symbolic link leads to: DT_UNKNOWN when it leads
// nowhere (or round in a circle of links), DT_REG when the host cannot say.
unsigned char LinkTargetType(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? DT_UNKNOWN : DT_REG;
    return TypeOfMode(st.st_mode);
}

// A walk of the trees under directory PATHs. The way down is an explicit
// stack of frames, so that the depth of a tree costs heap, not the
// thread's stack; each directory is read whole and closed before its
// subdirectories are opened, so a deep tree holds one descriptor.
class Walker {
public:
    Walker(WalkMode mode, std::vector<ShowItem> &items) : mode_(mode), items_(items) {}

    void Walk(const std::string &root) {
        Enter(root, true);
        while (!stack_.empty()) {
            Frame &top = stack_.back();
            if (top.next == top.entries.size()) {
                stack_.pop_back();
                continue;
            }
            const Entry &entry = top.entries[top.next++];
            // Taking the entry may push a frame, which moves top.
            Take(Join(top.path, entry.name), entry.type);
        }
    }

private:
    void Take(const std::string &path, unsigned char type) {
        type = EntryType(path, type);
        if (type == DT_LNK) {
            if (mode_ != WalkMode::kFollowLinks)
                return;
            type = LinkTargetType(path);
        }
        if (type == DT_DIR)
            Enter(path, false);
        else if (type == DT_REG)
            items_.push_back({ShowItem::What::kFile, path, 0, false});
    }

    // Reads the directory and pushes its frame, or says why not.
    void Enter(const std::string &path, bool named) {
        // Under -r a directory met in the walk is opened without following
        // a link, which it may have become since it was listed.
        const int noFollow = !named && mode_ == WalkMode::kSkipLinks ? O_NOFOLLOW : 0;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
        const std::unique_ptr<DIR, DirCloser> stream(fd < 0 ? nullptr : fdopendir(fd));
        if (!stream) {
            const int error = errno;
            if (fd >= 0)
                close(fd);
            Unlisted(path, error, named);
            return;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            Unlisted(path, errno, named);
            return;
        }
        if (OnTheWayDown(st)) {
            ReportError(FieldText(path) + ": recursive directory loop");
            return;
        }
        Frame frame{path, {}, 0, st.st_dev, st.st_ino};
        if (!ReadEntries(stream.get(), frame.entries)) {
            Unlisted(path, errno, named);
            return;
        }
        std::sort(frame.entries.begin(), frame.entries.end(),
                  [](const Entry &a, const Entry &b) { return a.name < b.name; });
        stack_.push_back(std::move(frame));
    }

    void Unlisted(const std::string &path, int error, bool named) {
        items_.push_back({ShowItem::What::kUnlisted, path, error, named});
    }

    bool OnTheWayDown(const struct stat &st) const {
        return std::any_of(stack_.begin(), stack_.end(),
                           [&](const Frame &f) { return f.device == st.st_dev && f.inode == st.st_ino; });
    }

    const WalkMode mode_;
    std::vector<ShowItem> &items_;
    std::vector<Frame> stack_;
};

}  // namespace

std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, WalkMode mode) {
    std::vector<ShowItem> items;
    for (const std::string &path : paths) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (mode == WalkMode::kNone)
                items.push_back({ShowItem::What::kDirectory, path, 0, true});
            else
                Walker(mode, items).Walk(path);
        } else {
            // Anything else, there or not, is the library's to judge.
            items.push_back({ShowItem::What::kFile, path, 0, true});
        }
    }
    return items;
}
