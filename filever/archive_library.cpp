#include "archive_library.h"

#include <dlfcn.h>

#include <cstring>

// The table's types come from this header: the library loaded must be of
// the same major version.
static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "the command is built for libarchive 3 (libarchive.so.13)");

namespace {

// Loads the shared library soname and fills a table of its functions, which
// lookUpAll asks for by name through its argument: false, with the
// loader's words, when it cannot be loaded or lacks one of them.
template <typename Table, typename LookUpAll>
bool LoadTable(const char *soname, Table *functions, std::string *error, LookUpAll lookUpAll) {
    // Its symbols stay its own, so that nothing else of the process binds to
    // them; they are all bound now, not at first call.
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *words = dlerror();
        *error = words != nullptr ? words : std::string(soname) + ": cannot be loaded";
        return false;
    }
    Table found;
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
    lookUpAll(found, lookUp);
    if (!complete) {
        dlclose(library);
        return false;
    }
    *functions = found;
    return true;
}

}  // namespace

bool LoadArchiveLibrary(const char *soname, ArchiveLibrary *functions, std::string *error) {
    return LoadTable(soname, functions, error, [](ArchiveLibrary &found, const auto &lookUp) {
#define FILEVER_ARCHIVE_LOOK_UP(name) lookUp(found.archive_##name, "archive_" #name);
        FILEVER_ARCHIVE_FUNCTIONS(FILEVER_ARCHIVE_LOOK_UP)
#undef FILEVER_ARCHIVE_LOOK_UP
    });
}

bool LoadLzmaLibrary(const char *soname, LzmaLibrary *functions, std::string *error) {
    return LoadTable(soname, functions, error, [](LzmaLibrary &found, const auto &lookUp) {
#define FILEVER_LZMA_LOOK_UP(name) lookUp(found.lzma_##name, "lzma_" #name);
        FILEVER_LZMA_FUNCTIONS(FILEVER_LZMA_LOOK_UP)
#undef FILEVER_LZMA_LOOK_UP
    });
}

bool LoadZlibLibrary(const char *soname, ZlibLibrary *functions, std::string *error) {
    return LoadTable(soname, functions, error, [](ZlibLibrary &found, const auto &lookUp) {
#define FILEVER_ZLIB_LOOK_UP(name) lookUp(found.name, #name);
        FILEVER_ZLIB_FUNCTIONS(FILEVER_ZLIB_LOOK_UP)
#undef FILEVER_ZLIB_LOOK_UP
    });
}

namespace {

struct Loaded {
    ArchiveLibrary functions;
    LzmaLibrary lzma;
    ZlibLibrary zlib;
    std::string error;
    bool ok = false;
};

// Loaded once, whichever thread asks first; the others wait for it.
const Loaded &TheLibrary() {
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = LoadArchiveLibrary(kArchiveLibraryName, &l.functions, &l.error) &&
               LoadLzmaLibrary(kLzmaLibraryName, &l.lzma, &l.error) &&
               LoadZlibLibrary(kZlibLibraryName, &l.zlib, &l.error);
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

const LzmaLibrary &Liblzma() { return TheLibrary().lzma; }

const ZlibLibrary &Zlib() { return TheLibrary().zlib; }
