// The tool only reads. It is run on every kind of file it may meet, in one
// directory that the kernel watches meanwhile: no file may be opened for
// writing, written, created, removed, renamed or have its attributes
// changed, and afterwards every file has its bytes, size, times, mode and
// extended attributes as before.
#include "module_writer.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// What can be seen of a directory entry without following it: its status,
// its bytes (regular files) or target (symlinks), and its attributes.
std::string Snapshot(const std::string &path) {
    struct stat st {};
    // Not following links lets a dangling link have a status of its own. A vanished entry yields a
    // text that differs from its earlier snapshot, so the comparison reports it.
    if (lstat(path.c_str(), &st) != 0)
        return "gone";
    std::ostringstream s;
    // The change time shows a write even if the modification time was put back. The access time is
    // left out, since plain reading may move it.
    s << "mode " << st.st_mode << " size " << st.st_size << " mtime " << st.st_mtim.tv_sec << "."
      << st.st_mtim.tv_nsec << " ctime " << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec << "\n";
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        s << in.rdbuf();
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink adds no terminating zero, so the target's length comes from its result; a
        // failure gives an empty target.
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        s << std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    char names[4096];
    const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    // The names lie one after another, each with its terminating zero: "user.a" and "user.bc" take
    // 7 + 8 = 15 bytes, so at goes 0, 7, 15 and stops. A failed listing returns -1 and the loop is
    // not entered.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[8192];
        const ssize_t n = lgetxattr(path.c_str(), names + at, value, sizeof value);
        s << "\n" << (names + at) << "=" << std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return s.str();
}

std::map<std::string, std::string> SnapshotAll(const TempDir &dir) {
    // The directory's own entry is keyed ".", so its times are compared too; they move when a name
    // is added or removed. The map sorts by name, which makes the order readdir delivers
    // irrelevant.
    std::map<std::string, std::string> all{{".", Snapshot(dir.Path())}};
    if (DIR *d = opendir(dir.Path().c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                all[e->d_name] = Snapshot(dir / e->d_name);
        closedir(d);
    }
    return all;
}

// The events that tell of a change, or of a file opened for writing.
constexpr uint32_t kChangeEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Empties the queue of the watch, so each call reports just what happened since the one before.
// The descriptor must be non-blocking: the read that finds nothing left then fails and ends the
// loop instead of waiting.
std::vector<std::string> ChangeEvents(int watch) {
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The watch delivers opens and reads as well, which are allowed; only the changing
            // kinds are kept. An event without a name concerns the watched directory itself.
            if ((event->mask & kChangeEvents) != 0)
                events.push_back((event->len != 0 ? std::string(event->name) : "(the directory)"s) + " mask " +
                                 std::to_string(event->mask));
            // Records vary in size: len counts the name with its padding, and is 0 without a name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return events;
}

TEST(ReadOnly, TheToolChangesNoFileItIsRunOn) {
    TempDir dir;
    const std::string signature = "@#ACME:2.10#@ Serial port driver";
    // The order matters: entries 6 and 7 are picked by index below to receive the attributes. The
    // s suffix keeps the zero bytes inside the literals.
    std::vector<std::string> names = {
        dir.Write("serial.dll", WriteModule({ModuleFormat::kLX, signature, kLxLibraryType})),
        dir.Write("serial.exe", WriteModule({ModuleFormat::kNE, "Serial tool", WindowTypeFlags(2)}) + "\0"s +
                                    signature + "\0"s),
        dir.Write("lan.dat", "data\0VerStamp: LAN 1.0\0"s),
        dir.Write("big.bin", std::string(100000, 'x') + signature + "\n"),
        dir.Write("empty", ""),
        dir.Write("plain.txt", "nothing to see\n"),
        dir.Write("printer.DRV", "nothing\n"),
        dir.Write("attributed.bin", "nothing\n"),
    };
    const std::string value = MultiValuedText("Printer driver 1.4");
    const bool attributes =
        SetUserAttribute(names[6], ".VERSION", value) && SetUserAttribute(names[7], ".ENHVERSION", value);
    if (!attributes)
        std::printf("no user. attributes on this file system: %s\n", std::strerror(errno));
    // Mode 0 denies an ordinary user even reading. It is set before the first snapshot, because
    // chmod itself changes the status.
    const std::string locked = dir.Write("locked.DRV", signature);
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    names.push_back(locked);
    const std::string fifo = dir / "fifo", link = dir / "link", dangling = dir / "dangling", sub = dir / "sub";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, symlink("serial.dll", link.c_str()));
    ASSERT_EQ(0, symlink("nowhere", dangling.c_str()));
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    // Strictly less, which leaves room for the terminating zero copied below.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(0, bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address));
    // The last name is not created, so the tool also meets a path that does not exist.
    names.insert(names.end(), {fifo, link, dangling, sub, socketPath, dir / "missing.drv"});

    // Taken after the setup is complete and before the watch starts, so neither the setup nor the
    // snapshot's own reading puts events in the queue.
    const auto before = SnapshotAll(dir);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_ALL_EVENTS), 0);

    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const ToolRun run = RunTool(SIGVIEW_PATH, {name});
        EXPECT_EQ(run.status, 0) << run.err;
        // Draining the queue after each run ties an event to the name in the trace.
        EXPECT_EQ(ChangeEvents(watch), std::vector<std::string>{});
    }
    // Compares contents and status as well, independently of the events.
    EXPECT_EQ(SnapshotAll(dir), before);
    close(watch);
    close(sock);
}

}  // namespace
