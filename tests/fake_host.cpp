/*
 * Stands in for the host's file functions by installing a table of static functions that find
 * their object through current_. Each of them first lets ShouldFail count the call and perhaps end
 * it with a chosen code. Calls on a served path or handle are then answered from files_, and the
 * others go on to kLinuxHostOps. Open ties a handle to a path in open_, which the later calls on
 * that handle look up and Close removes. Changes to a served file raise its version, which shows
 * in its times unless fixed times are set.
 */
#include "fake_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// A missing name is no error: it gives code 0 and length 0, just like an empty value. A value
// larger than room gives ERANGE, also with length 0, and copies nothing; one that fills room
// exactly fits. No NUL is added.
uint32_t FetchFromMap(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length) {
    const auto &values = *static_cast<const std::map<std::string, std::string> *>(context);
    const auto it = values.find(name);
    *length = 0;
    if (it == values.end())
        return 0;
    if (it->second.size() > room)
        return ERANGE;
    std::memcpy(dest, it->second.data(), it->second.size());
    *length = static_cast<uint32_t>(it->second.size());
    return 0;
}

// The table holds plain function pointers without an object, so the static functions need this to
// reach the host in place. It is null while there is none.
FakeHost *FakeHost::current_ = nullptr;

// The entries of ops_ are matched by position with the members of HostOps, so their order matters.
// ops_ is declared before previous_ and is therefore filled before SetHostOps receives its
// address.
FakeHost::FakeHost()
    : ops_{StatPath, Open,         OpenAt,       StatFile,           AdviseSequential, Read,
           Close,    ListAttributes, GetAttribute, ListPathAttributes, GetPathAttribute, Now},
      previous_(SetHostOps(&ops_)) {
    current_ = this;
}

// The previous table goes back first, so that no entry of this one can be called once current_ is
// null.
FakeHost::~FakeHost() {
    SetHostOps(previous_);
    current_ = nullptr;
}

// Calls are counted from the construction of the host, not from here: after two reads, only an nth
// of 3 or more can still match.
void FakeHost::FailCall(Op op, int nth, uint32_t code) { failures_.push_back(Failure{op, nth, code}); }

// Serving a path again replaces its bytes but keeps its attributes. The version starts at 1 and is
// 2 after the first call.
void FakeHost::ServeFile(const std::string &path, std::string bytes) {
    Served &file = files_[path];
    file.bytes = std::move(bytes);
    file.inode = files_.size();
    ++file.version;
}

// A path not served yet becomes a served file without bytes. The inode is assigned only if there
// is none, so adding an attribute does not make a known file look like another one.
void FakeHost::ServeAttribute(const std::string &path, const std::string &name, std::string value) {
    Served &file = files_[path];
    file.attributes[name] = std::move(value);
    if (file.inode == 0)
        file.inode = files_.size();
    ++file.version;
}

// The count goes up before the comparison, so calls number from 1. With read 3 chosen, reads 1 and
// 2 pass, the third returns the code and the fourth passes again. If a call was chosen twice, the
// code given first wins; code is left alone when nothing matches.
bool FakeHost::ShouldFail(Op op, uint32_t *code) {
    ++calls_[op];
    for (const Failure &failure : failures_) {
        if (failure.op == op && failure.nth == calls_[op]) {
            *code = failure.code;
            return true;
        }
    }
    return false;
}

FakeHost::Served *FakeHost::Find(const std::string &path) {
    const auto it = files_.find(path);
    return it != files_.end() ? &it->second : nullptr;
}

// Goes from handle to path to file on each call, so bytes served anew under an open path are seen
// by the handle. Null means that the handle belongs to Linux.
FakeHost::Served *FakeHost::Opened(HostHandle handle) {
    const auto it = open_.find(handle);
    return it != open_.end() ? &files_[it->second] : nullptr;
}

void FakeHost::Describe(const Served &file, HostFileInfo *info) const {
    // With fixed times, a change that keeps the size is invisible in the description; otherwise
    // the version makes it visible.
    const int64_t times = fileTimesNs != 0 ? fileTimesNs : file.version;
    *info = HostFileInfo{0xFA4E, file.inode, file.bytes.size(), times, times, true, false};
}

uint32_t FakeHost::StatPath(const char *path, HostFileInfo *info) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kStatPath, &code))
        return code;
    if (Served *file = self.Find(path)) {
        if (self.beforeStatPath) {
            // The hook changes the bytes in place, so a copy is needed to tell whether it did.
            // Only a real change raises the version, and the description below already carries the
            // new size and times.
            const std::string before = file->bytes;
            self.beforeStatPath(file->bytes, 0);
            if (file->bytes != before)
                ++file->version;
        }
        self.Describe(*file, info);
        return 0;
    }
    return kLinuxHostOps.statPath(path, info);
}

uint32_t FakeHost::Open(const char *path, HostHandle *handle) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kOpen, &code))
        return code;
    // A served file gets its own handle, from 2^40 upwards, which cannot coincide with a Linux
    // descriptor. The handle is noted with its path, and that is how later calls recognise it.
    if (self.Find(path) != nullptr) {
        *handle = self.nextHandle_++;
        self.open_[*handle] = path;
    } else if (const uint32_t rc = kLinuxHostOps.open(path, handle); rc != 0) {
        return rc;
    }
    // Reached only after a successful open of either kind, so a failed open needs no close to
    // balance the count.
    ++self.openFiles_;
    return 0;
}

uint32_t FakeHost::OpenAt(int directory, const char *name, HostHandle *handle) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kOpenAt, &code))
        return code;
    // No lookup in files_ here: a name relative to a directory goes to Linux even if a served path
    // is spelled the same.
    if (const uint32_t rc = kLinuxHostOps.openAt(directory, name, handle); rc != 0)
        return rc;
    ++self.openFiles_;
    return 0;
}

uint32_t FakeHost::StatFile(HostHandle handle, HostFileInfo *info) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kStatFile, &code))
        return code;
    if (const Served *file = self.Opened(handle)) {
        self.Describe(*file, info);
        return 0;
    }
    return kLinuxHostOps.statFile(handle, info);
}

void FakeHost::AdviseSequential(HostHandle handle) {
    FakeHost &self = *current_;
    uint32_t ignored = 0;
    self.ShouldFail(kAdviseSequential, &ignored);  // counted; a hint cannot fail visibly
    if (self.Opened(handle) == nullptr)
        kLinuxHostOps.adviseSequential(handle);
}

// A chosen failure returns before the hook runs and before anything is delivered; the caller's
// delivered count is then left unset.
uint32_t FakeHost::Read(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kRead, &code))
        return code;
    Served *file = self.Opened(handle);
    if (file == nullptr) {
        const uint32_t rc = kLinuxHostOps.read(handle, offset, buffer, count, delivered);
        if (rc == 0)
            self.delivered_.append(static_cast<const char *>(buffer), *delivered);
        return rc;
    }
    // A reference, so the sizes below are those after beforeRead has grown or shrunk the file.
    std::string &bytes = file->bytes;
    if (self.beforeRead) {
        const std::string before = bytes;
        self.beforeRead(bytes, offset);
        if (bytes != before)
            ++file->version;
    }
    // The comparison guards the unsigned subtraction, which would wrap for an offset beyond the
    // end. Of 10 bytes, offset 8 leaves 2 and offset 12 leaves 0.
    const uint64_t available = offset < bytes.size() ? bytes.size() - offset : 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (self.maxDelivery != 0)
        n = std::min(n, self.maxDelivery);
    // At 0 both steps must be skipped: for an offset beyond the end, append would throw
    // out_of_range. The end of the file is thus reported as 0 bytes with code 0.
    if (n != 0) {
        std::memcpy(buffer, bytes.data() + offset, n);
        self.delivered_.append(bytes, offset, n);
    }
    *delivered = n;
    return 0;
}

void FakeHost::Close(HostHandle handle) {
    FakeHost &self = *current_;
    uint32_t ignored = 0;
    self.ShouldFail(kClose, &ignored);  // counted; a close cannot fail visibly
    --self.openFiles_;
    // Erasing 0 entries means that the handle was never a served one, so Linux has to close it.
    if (self.open_.erase(handle) == 0)
        kLinuxHostOps.close(handle);
}

// Writes the names one after another, each with its NUL, in the sorted order of the map. A size of
// 0 only measures: "a" and "bc" need 2 + 3 = 5 bytes. With room for 4, the first is copied and the
// second gives ERANGE, leaving length unset.
uint32_t FakeHost::ListFrom(const Served &file, char *names, uint32_t size, uint32_t *length) {
    uint32_t used = 0;
    for (const auto &[name, value] : file.attributes) {
        const auto need = static_cast<uint32_t>(name.size() + 1);
        if (size != 0) {
            // used never exceeds size here, so the subtraction cannot wrap.
            if (size - used < need)
                return ERANGE;
            std::memcpy(names + used, name.c_str(), need);
        }
        used += need;
    }
    *length = used;
    return 0;
}

uint32_t FakeHost::GetFrom(const Served &file, const char *name, void *value, uint32_t size, uint32_t *length) {
    // Noted before the lookup, so missing attributes and pure size queries are recorded too.
    lastValueRoom_ = size;
    const auto it = file.attributes.find(name);
    *length = 0;
    if (it == file.attributes.end())
        return 0;
    // Size 0 asks only for the length. For a value of 5 bytes, room 0 returns length 5, room 4
    // gives ERANGE with length 0, and room 5 copies it.
    if (size != 0 && it->second.size() > size)
        return ERANGE;
    if (size != 0)
        std::memcpy(value, it->second.data(), it->second.size());
    *length = static_cast<uint32_t>(it->second.size());
    return 0;
}

uint32_t FakeHost::ListAttributes(HostHandle handle, char *names, uint32_t size, uint32_t *length) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kListAttributes, &code))
        return code;
    if (const Served *file = self.Opened(handle))
        return ListFrom(*file, names, size, length);
    return kLinuxHostOps.listAttributes(handle, names, size, length);
}

uint32_t FakeHost::GetAttribute(HostHandle handle, const char *name, void *value, uint32_t size, uint32_t *length) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kGetAttribute, &code))
        return code;
    if (const Served *file = self.Opened(handle))
        return self.GetFrom(*file, name, value, size, length);
    return kLinuxHostOps.getAttribute(handle, name, value, size, length);
}

// Works by path and needs no open handle; it is counted apart from the variant for handles, so
// each can be made to fail on its own.
uint32_t FakeHost::ListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kListPathAttributes, &code))
        return code;
    if (const Served *file = self.Find(path))
        return ListFrom(*file, names, size, length);
    return kLinuxHostOps.listPathAttributes(path, names, size, length);
}

uint32_t FakeHost::GetPathAttribute(const char *path, const char *name, void *value, uint32_t size,
                                    uint32_t *length) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kGetPathAttribute, &code))
        return code;
    if (const Served *file = self.Find(path))
        return self.GetFrom(*file, name, value, size, length);
    return kLinuxHostOps.getPathAttribute(path, name, value, size, length);
}

// The time is the real one, so served files whose times are small version numbers look long
// unchanged.
int64_t FakeHost::Now() {
    uint32_t ignored = 0;
    current_->ShouldFail(kNow, &ignored);  // counted; the clock cannot fail
    return kLinuxHostOps.now();
}
