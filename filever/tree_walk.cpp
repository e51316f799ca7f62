#include "tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>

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

// The names in a directory, without "." and "..". False, with errno set,
// when it cannot be opened or read to its end. The directory is closed
// before its subdirectories are opened, so a deep tree holds one descriptor.
bool ReadEntries(const std::string &dir, std::vector<Entry> &entries) {
    const std::unique_ptr<DIR, DirCloser> stream(opendir(dir.c_str()));
    if (!stream)
        return false;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(stream.get());
        if (entry == nullptr)
            return errno == 0;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({name, entry->d_type});
    }
}

// The type of the entry itself, asked of the host when the directory did
// not tell; DT_UNKNOWN when the entry has gone.
unsigned char EntryType(const std::string &path, unsigned char type) {
    if (type != DT_UNKNOWN)
        return type;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return DT_UNKNOWN;
    if (S_ISREG(st.st_mode))
        return DT_REG;
    if (S_ISDIR(st.st_mode))
        return DT_DIR;
    if (S_ISLNK(st.st_mode))
        return DT_LNK;
    return DT_FIFO;  // one of the kinds that are passed over
}

// A symbolic link is shown when it leads to a regular file, or nowhere.
bool LinkIsShown(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) != 0 ? true : S_ISREG(st.st_mode);
}

void Walk(const std::string &dir, std::vector<ShowItem> &items) {
    std::vector<Entry> entries;
    if (!ReadEntries(dir, entries)) {
        items.push_back({ShowItem::What::kUnlisted, dir, errno});
        return;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    for (const Entry &entry : entries) {
        const std::string path = Join(dir, entry.name);
        switch (EntryType(path, entry.type)) {
        case DT_DIR:
            Walk(path, items);
            break;
        case DT_REG:
            items.push_back({ShowItem::What::kFile, path, 0});
            break;
        case DT_LNK:
            if (LinkIsShown(path))
                items.push_back({ShowItem::What::kFile, path, 0});
            break;
        default:
            break;
        }
    }
}

}  // namespace

std::vector<ShowItem> CollectShowItems(const std::vector<std::string> &paths, bool recursive) {
    std::vector<ShowItem> items;
    for (const std::string &path : paths) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (recursive)
                Walk(path, items);
            else
                items.push_back({ShowItem::What::kDirectory, path, 0});
        } else {
            // Anything else, there or not, is the library's to judge.
            items.push_back({ShowItem::What::kFile, path, 0});
        }
    }
    return items;
}
