// The list of files that show looks at: PATHs as given, the trees under
// directory PATHs with and without following links, loops, directories that
// cannot be read, and trees deeper than a path can name.
#include "tree_walk.h"

#include "capture_output.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One item as a line: "PATH " for a name of the command line, its kind,
// its path under base. A file met in a walk must say where its name begins
// in its path, behind its directory's '/'; a PATH names no directory.
std::string Describe(const ShowItem &item, const std::string &base) {
    if (item.what == ShowItem::What::kFile && !item.named) {
        EXPECT_TRUE(item.nameAt > 0 && item.nameAt < item.path.size() && item.path[item.nameAt - 1] == '/' &&
                    item.path.find('/', item.nameAt) == std::string::npos)
            << item.path << " named from " << item.nameAt;
    } else {
        EXPECT_EQ(item.nameAt, 0u) << item.path;
    }
    std::string line = item.named ? "PATH " : "";
    switch (item.what) {
    case ShowItem::What::kFile:
        line += "file ";
        break;
    case ShowItem::What::kDirectory:
        line += "directory ";
        break;
    case ShowItem::What::kUnlisted:
        line += "unlisted (" + std::string(std::strerror(item.error)) + ") ";
        break;
    }
    const std::string prefix = base + "/";
    line += item.path.compare(0, prefix.size(), prefix) == 0 ? item.path.substr(prefix.size()) : item.path;
    return line;
}

std::vector<std::string> Describe(const std::vector<ShowItem> &items, const std::string &base) {
    std::vector<std::string> lines;
    for (const ShowItem &item : items)
        lines.push_back(Describe(item, base));
    return lines;
}

std::vector<std::string> Under(const TempDir &dir, const std::vector<std::string> &names) {
    std::vector<std::string> paths;
    for (const std::string &name : names)
        paths.push_back(dir / name);
    return paths;
}

void MakeFifo(const std::string &path) {
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
}

// tree/a/x.bin, tree/a/up -> .. (a loop to an ancestor), tree/b.txt,
// tree/dangling -> nowhere, tree/fifo, tree/link-to-a -> a,
// tree/link-to-b -> b.txt; file.bin beside the tree.
void MakeLinkedTree(const TempDir &dir) {
    fs::create_directories(dir / "tree/a");
    dir.Write("tree/a/x.bin", "x");
    fs::create_directory_symlink("..", dir / "tree/a/up");
    dir.Write("tree/b.txt", "b");
    fs::create_symlink("nowhere", dir / "tree/dangling");
    MakeFifo(dir / "tree/fifo");
    fs::create_directory_symlink("a", dir / "tree/link-to-a");
    fs::create_symlink("b.txt", dir / "tree/link-to-b");
    dir.Write("file.bin", "f");
}

TEST(TreeWalk, LinksInEachMode) {
    TempDir dir;
    MakeLinkedTree(dir);
    const auto loop = [&](const std::string &path) {
        return "filever: " + dir / path + ": recursive directory loop\n";
    };
    struct Case {
        WalkMode mode;
        std::vector<std::string> paths;
        std::vector<std::string> items;
        std::string err;
    } const cases[] = {
        // Without a walk, PATHs only, whatever they are.
        {WalkMode::kNone,
         {"tree", "file.bin", "tree/link-to-a", "tree/dangling", "missing"},
         {"PATH directory tree", "PATH file file.bin", "PATH directory tree/link-to-a", "PATH file tree/dangling",
          "PATH file missing"},
         ""},
        // -r: no link inside the tree is followed, and none is an error.
        {WalkMode::kSkipLinks, {"tree"}, {"file tree/a/x.bin", "file tree/b.txt"}, ""},
        // Links given as PATHs are followed; a FIFO or a dangling link given
        // is the lookup's to refuse.
        {WalkMode::kSkipLinks,
         {"tree/link-to-a", "tree/link-to-b", "tree/dangling", "tree/fifo"},
         {"file tree/link-to-a/x.bin", "PATH file tree/link-to-b", "PATH file tree/dangling", "PATH file tree/fifo"},
         ""},
        // -R: links to files and directories are followed, a dangling link
        // is passed over, and the links back up to tree are not entered.
        {WalkMode::kFollowLinks,
         {"tree"},
         {"file tree/a/x.bin", "file tree/b.txt", "file tree/link-to-a/x.bin", "file tree/link-to-b"},
         loop("tree/a/up") + loop("tree/link-to-a/up")},
        // Only the directories on the way down count: walked from a, up
        // leads to tree, which is entered once, and its a is the loop.
        {WalkMode::kFollowLinks,
         {"tree/a"},
         {"file tree/a/up/b.txt", "file tree/a/up/link-to-b", "file tree/a/x.bin"},
         loop("tree/a/up/a") + loop("tree/a/up/link-to-a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.paths) + " in mode " + std::to_string(static_cast<int>(c.mode)));
        std::vector<ShowItem> items;
        const Captured captured = CaptureOutput([&] { items = CollectShowItems(Under(dir, c.paths), c.mode); });
        EXPECT_EQ(Describe(items, dir.Path()), c.items);
        EXPECT_EQ(captured.err, c.err);
        EXPECT_EQ(captured.out, "");
    }
}

// What an ordinary user's walk gives: run here, or, as root (who may read
// every directory), in a child that has become user and group 65534 and
// sends the lines back. Throws a skip reason when there is no such user here.
std::vector<std::string> WalkAsOrdinaryUser(const std::vector<std::string> &paths, const std::string &base) {
    if (geteuid() != 0)
        return Describe(CollectShowItems(paths, WalkMode::kSkipLinks), base);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || access(base.c_str(), X_OK) != 0)
            _exit(100);
        std::string lines;
        for (const std::string &line : Describe(CollectShowItems(paths, WalkMode::kSkipLinks), base))
            lines += line + "\n";
        _exit(write(pipeFds[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size()) ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0)
            bytes.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100)
        throw std::runtime_error("running as root and cannot walk the tree as user 65534");
    std::vector<std::string> lines;
    for (std::size_t begin = 0, end; (end = bytes.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(bytes.substr(begin, end - begin));
    return lines;
}

TEST(TreeWalk, DirectoryItMayNotRead) {
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    fs::create_directories(dir / "tree/closed");
    dir.Write("tree/closed/inside.bin", "i");
    dir.Write("tree/open.bin", "o");
    ASSERT_EQ(0, chmod((dir / "tree/closed").c_str(), 0));
    const std::string denied = std::strerror(EACCES);
    std::vector<std::string> walked;
    try {
        walked = WalkAsOrdinaryUser(Under(dir, {"tree", "tree/closed"}), dir.Path());
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << e.what();
    }
    // A closed directory met in the walk and given as a PATH alike; the
    // walk goes on beside it.
    const std::vector<std::string> expected = {"unlisted (" + denied + ") tree/closed", "file tree/open.bin",
                                               "PATH unlisted (" + denied + ") tree/closed"};
    EXPECT_EQ(walked, expected);
}

// A chain of directories tree/deep/d/d/.../d, `depth` of them, with a file
// f in the one at fileLevel and z.bin beside deep. The chain is made a level
// at a time from a descriptor of the level above, so that no path handed to
// the host is longer than a name.
void MakeChain(const TempDir &dir, int depth, int fileLevel) {
    fs::create_directories(dir / "tree/deep");
    dir.Write("tree/z.bin", "z");
    int fd = open((dir / "tree/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= depth && fd >= 0; ++level) {
        if (mkdirat(fd, "d", 0755) != 0)
            throw std::runtime_error(std::string("mkdirat: ") + std::strerror(errno));
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        if (level == fileLevel && fd >= 0)
            close(openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    if (fd < 0)
        throw std::runtime_error(std::string("openat: ") + std::strerror(errno));
    close(fd);
}

// Runs the walk on a thread whose stack is far too small for one frame of
// recursion per level, so that a walk that recursed would crash.
std::vector<ShowItem> WalkOnSmallStack(const std::vector<std::string> &paths, WalkMode mode) {
    struct Job {
        const std::vector<std::string> &paths;
        WalkMode mode;
        std::vector<ShowItem> items;
    } job{paths, mode, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes,
        [](void *arg) -> void * {
            Job &j = *static_cast<Job *>(arg);
            j.items = CollectShowItems(j.paths, j.mode);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error(std::string("pthread_create: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    return std::move(job.items);
}

// Deeper than a path can name: the levels that fit are walked, the first
// directory whose path does not fit is an error item, and the walk goes on
// back up and beside it.
TEST(TreeWalk, TreeDeeperThanAPath) {
    TempDir dir;
    const std::string deep = dir / "tree/deep";
    // Each level adds "/d"; the host takes paths shorter than PATH_MAX.
    const int tooLong = static_cast<int>((PATH_MAX - deep.size() + 1) / 2);
    const int fileLevel = 1200;
    MakeChain(dir, tooLong + 50, fileLevel);
    const auto chain = [&](int levels) {
        std::string path = "tree/deep";
        for (int i = 0; i < levels; ++i)
            path += "/d";
        return path;
    };
    ASSERT_GE((dir / chain(tooLong)).size(), static_cast<std::size_t>(PATH_MAX));
    ASSERT_LT((dir / chain(tooLong - 1)).size(), static_cast<std::size_t>(PATH_MAX));
    const std::vector<std::string> expected = {"unlisted (" + std::string(std::strerror(ENAMETOOLONG)) + ") " +
                                                   chain(tooLong),
                                               "file " + chain(fileLevel) + "/f", "file tree/z.bin"};
    for (const WalkMode mode : {WalkMode::kSkipLinks, WalkMode::kFollowLinks}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(Describe(WalkOnSmallStack({dir / "tree"}, mode), dir.Path()), expected);
    }
    // The scratch directory is removed in pieces that a path can name.
    int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level < tooLong - 100 && fd >= 0; ++level) {
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(0, renameat(fd, "d", AT_FDCWD, (dir / "rest").c_str())) << std::strerror(errno);
    close(fd);
}

// The directories of a walk's files: one open directory for the files of
// each, which is the directory the walk met (its device and inode), none
// for a PATH, and none for a directory gone since the walk, whose files are
// then looked up by path.
TEST(TreeWalk, DirectoriesOfTheFiles) {
    TempDir dir;
    fs::create_directories(dir / "tree/a");
    fs::create_directories(dir / "tree/b");
    dir.Write("tree/a/x.bin", "x");
    dir.Write("tree/a/y.bin", "y");
    dir.Write("tree/b/z.bin", "z");
    const std::string file = dir.Write("file.bin", "f");
    // A PATH with a '/' behind it gives its files' paths without a second.
    const std::vector<ShowItem> items = CollectShowItems({file, dir / "tree/"}, WalkMode::kSkipLinks);
    ASSERT_EQ(Describe(items, dir.Path()),
              (std::vector<std::string>{"PATH file file.bin", "file tree/a/x.bin", "file tree/a/y.bin",
                                        "file tree/b/z.bin"}));
    const auto identity = [](int fd) {
        struct stat st {};
        EXPECT_EQ(fstat(fd, &st), 0);
        return std::make_pair(st.st_dev, st.st_ino);
    };
    const auto identityOf = [](const std::string &path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return std::make_pair(st.st_dev, st.st_ino);
    };
    ItemDirectory directories;
    EXPECT_EQ(directories.Of(items[0]), -1);
    const int a = directories.Of(items[1]);
    ASSERT_GE(a, 0);
    EXPECT_EQ(identity(a), identityOf(dir / "tree/a"));
    EXPECT_EQ(directories.Of(items[2]), a);
    // The name is opened in it as the whole path is.
    const int x = openat(a, items[2].path.c_str() + items[2].nameAt, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(x, 0);
    EXPECT_EQ(identity(x), identityOf(items[2].path));
    close(x);
    const int b = directories.Of(items[3]);
    ASSERT_GE(b, 0);
    EXPECT_EQ(identity(b), identityOf(dir / "tree/b"));

    // A path the host would refuse as too long is looked up by its path,
    // to be refused as before, though its directory opens.
    ShowItem tooLong = items[3];
    tooLong.path.replace(tooLong.nameAt, std::string::npos, PATH_MAX - tooLong.nameAt, 'f');
    EXPECT_EQ(directories.Of(tooLong), -1);
    EXPECT_EQ(directories.Of(items[3]), b);

    fs::remove_all(dir / "tree/a");
    ItemDirectory afterwards;
    EXPECT_EQ(afterwards.Of(items[1]), -1);
    EXPECT_EQ(afterwards.Of(items[2]), -1);
    EXPECT_GE(afterwards.Of(items[3]), 0);
}

}  // namespace
