#include "archive_library.h"

#include <dlfcn.h>

#include <cstring>

// The table's types come from this header: the library loaded must be of
// the same major version.
static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "the command is built for libarchive 3 (libarchive.so.13)");

bool LoadArchiveLibrary(const char *soname, ArchiveLibrary *functions, std::string *error) {
    // Its symbols stay its own, so that nothing else of the process binds to
    // them; they are all bound now, not at first call.
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *words = dlerror();
        *error = words != nullptr ? words : std::string(soname) + ": cannot be loaded";
        return false;
    }
    ArchiveLibrary found;
    bool complete = true;
    const auto lookUp = [&](auto &function, const char *name) {
        if (!complete)
            return;
        dlerror();
        void *symbol = dlsym(library, name);
        if (symbol == nullptr) {
            const char *words = dlerror();
            *error = words != nullptr ? words : std::string(soname) + ": no " + name;
            complete = false;
            return;
        }
        // A function's address as dlsym gives it, copied into the pointer
        // of its type.
        static_assert(sizeof function == sizeof symbol);
        std::memcpy(&function, &symbol, sizeof symbol);
    };
#define FILEVER_ARCHIVE_LOOK_UP(name) lookUp(found.archive_##name, "archive_" #name);
    FILEVER_ARCHIVE_FUNCTIONS(FILEVER_ARCHIVE_LOOK_UP)
#undef FILEVER_ARCHIVE_LOOK_UP
    if (!complete) {
        dlclose(library);
        return false;
    }
    *functions = found;
    return true;
}

namespace {

struct Loaded {
    ArchiveLibrary functions;
    std::string error;
    bool ok = false;
};

// Loaded once, whichever thread asks first; the others wait for it.
const Loaded &TheLibrary() {
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = LoadArchiveLibrary(kArchiveLibraryName, &l.functions, &l.error);
        return l;
    }();
    return loaded;
}

}  // namespace

const ArchiveLibrary *LoadedArchiveLibrary(std::string *error) {
    const Loaded &loaded = TheLibrary();
    if (!loaded.ok && error != nullptr)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}

const ArchiveLibrary &Libarchive() { return TheLibrary().functions; }
