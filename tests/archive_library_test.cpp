// The loading of libarchive and liblzma for show --archives: every function
// of the tables is found in the real libraries, and a library that is missing or is
// not libarchive is refused with the loader's words, which name it.
#include "archive_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArchiveLibrary, LoadsEveryFunction) {
    ArchiveLibrary functions;
    std::string error;
    ASSERT_TRUE(LoadArchiveLibrary(kArchiveLibraryName, &functions, &error)) << error;
#define EXPECT_FOUND(name) EXPECT_NE(functions.archive_##name, nullptr) << "archive_" #name;
    FILEVER_ARCHIVE_FUNCTIONS(EXPECT_FOUND)
#undef EXPECT_FOUND
    // The process-wide table is the same library's.
    ASSERT_NE(LoadedArchiveLibrary(), nullptr);
    EXPECT_EQ(LoadedArchiveLibrary(), &Libarchive());
    EXPECT_EQ(Libarchive().archive_read_new, functions.archive_read_new);
    LzmaLibrary lzma;
    ASSERT_TRUE(LoadLzmaLibrary(kLzmaLibraryName, &lzma, &error)) << error;
#define EXPECT_LZMA_FOUND(name) EXPECT_NE(lzma.lzma_##name, nullptr) << "lzma_" #name;
    FILEVER_LZMA_FUNCTIONS(EXPECT_LZMA_FOUND)
#undef EXPECT_LZMA_FOUND
    EXPECT_EQ(Liblzma().lzma_code, lzma.lzma_code);
    ZlibLibrary zlib;
    ASSERT_TRUE(LoadZlibLibrary(kZlibLibraryName, &zlib, &error)) << error;
#define EXPECT_ZLIB_FOUND(name) EXPECT_NE(zlib.name, nullptr) << #name;
    FILEVER_ZLIB_FUNCTIONS(EXPECT_ZLIB_FOUND)
#undef EXPECT_ZLIB_FOUND
    EXPECT_EQ(Zlib().inflate, zlib.inflate);
}

TEST(ArchiveLibrary, RefusesWhatIsNotThere) {
    struct Case {
        const char *soname;
        const char *words;  // in the error
    };
    const Case cases[] = {
        {"libfilever-absent.so.0", "libfilever-absent.so.0"},
        // A library that loads but is not libarchive.
        {"libm.so.6", "archive_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.soname);
        ArchiveLibrary functions;
        std::string error;
        EXPECT_FALSE(LoadArchiveLibrary(c.soname, &functions, &error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_EQ(functions.archive_read_new, nullptr);
    }
    LzmaLibrary lzma;
    std::string error;
    EXPECT_FALSE(LoadLzmaLibrary("libm.so.6", &lzma, &error));
    EXPECT_NE(error.find("lzma_"), std::string::npos) << error;
}

}  // namespace
