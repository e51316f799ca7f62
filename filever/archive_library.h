// libarchive, loaded when an archive is first to be read, and liblzma with
// it. Only show
// --archives reads archives, and libarchive brings a dozen libraries of its
// own (compressions, XML, ICU's data); loading them at every start of the
// command would cost each run more than the lookups of a small tree. The
// command calls libarchive only through the table below, which holds the
// functions it uses with the types that libarchive's header gives them.
#ifndef FILEVER_COMMAND_ARCHIVE_LIBRARY_H
#define FILEVER_COMMAND_ARCHIVE_LIBRARY_H

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <zlib.h>

#include <string>

// The libarchive functions of the command, each named without its
// "archive_" prefix; the table's members have their full names.
#define FILEVER_ARCHIVE_FUNCTIONS(F) \
    F(entry_filetype)                \
    F(entry_hardlink)                \
    F(entry_is_encrypted)            \
    F(entry_pathname)                \
    F(entry_pathname_utf8)           \
    F(entry_size)                    \
    F(entry_size_is_set)             \
    F(entry_xattr_next)              \
    F(entry_xattr_reset)             \
    F(error_string)                  \
    F(filter_bytes)                  \
    F(filter_count)                  \
    F(format)                        \
    F(format_name)                   \
    F(read_data_block)               \
    F(read_free)                     \
    F(read_new)                      \
    F(read_next_header)              \
    F(read_open)                     \
    F(read_open_fd)                  \
    F(read_open_memory)              \
    F(read_support_filter_bzip2)     \
    F(read_support_filter_compress)  \
    F(read_support_filter_grzip)     \
    F(read_support_filter_gzip)      \
    F(read_support_filter_lrzip)     \
    F(read_support_filter_lz4)       \
    F(read_support_filter_lzop)      \
    F(read_support_filter_rpm)       \
    F(read_support_filter_uu)        \
    F(read_support_filter_zstd)      \
    F(read_support_format_7zip)      \
    F(read_support_format_ar)        \
    F(read_support_format_cab)       \
    F(read_support_format_cpio)      \
    F(read_support_format_iso9660)   \
    F(read_support_format_lha)       \
    F(read_support_format_rar)       \
    F(read_support_format_rar5)      \
    F(read_support_format_raw)       \
    F(read_support_format_tar)       \
    F(read_support_format_warc)      \
    F(read_support_format_xar)       \
    F(read_support_format_zip)       \
    F(set_error)

struct ArchiveLibrary {
#define FILEVER_ARCHIVE_MEMBER(name) decltype(&::archive_##name) archive_##name = nullptr;
    FILEVER_ARCHIVE_FUNCTIONS(FILEVER_ARCHIVE_MEMBER)
#undef FILEVER_ARCHIVE_MEMBER
};

// The liblzma functions with which the command decodes xz, lzma and lzip
// streams itself, within a memory bound, and the encoded headers of 7-Zip
// archives, to check them (member_bytes.h); libarchive needs
// liblzma too, so loading it with libarchive costs nothing more.
#define FILEVER_LZMA_FUNCTIONS(F) \
    F(alone_decoder)              \
    F(code)                       \
    F(end)                        \
    F(lzip_decoder)               \
    F(memlimit_get)               \
    F(memusage)                   \
    F(properties_decode)          \
    F(raw_decoder)                \
    F(stream_decoder)

struct LzmaLibrary {
#define FILEVER_LZMA_MEMBER(name) decltype(&::lzma_##name) lzma_##name = nullptr;
    FILEVER_LZMA_FUNCTIONS(FILEVER_LZMA_MEMBER)
#undef FILEVER_LZMA_MEMBER
};

inline constexpr char kLzmaLibraryName[] = "liblzma.so.5";

// The zlib functions with which the command inflates the table of contents
// of a xar archive, to check what its members' decoders need before
// libarchive reads it, and checks where a self-extracting program's 7-Zip
// archive begins (member_bytes.h); libarchive needs zlib too.
#define FILEVER_ZLIB_FUNCTIONS(F) \
    F(crc32)                      \
    F(inflate)                    \
    F(inflateEnd)                 \
    F(inflateInit_)

struct ZlibLibrary {
#define FILEVER_ZLIB_MEMBER(name) decltype(&::name) name = nullptr;
    FILEVER_ZLIB_FUNCTIONS(FILEVER_ZLIB_MEMBER)
#undef FILEVER_ZLIB_MEMBER
};

inline constexpr char kZlibLibraryName[] = "libz.so.1";

// The shared library the functions come from: the name that libarchive 3,
// whose header the command is built with, has on every host.
inline constexpr char kArchiveLibraryName[] = "libarchive.so.13";

// Loads the shared library soname and looks every function of the table up
// in it. False, with the loader's words in *error (they name the library
// and what is wrong), when it cannot be loaded or lacks a function; the
// library is then not kept loaded. A library that was loaded stays so.
bool LoadArchiveLibrary(const char *soname, ArchiveLibrary *functions, std::string *error);
// The same for liblzma and zlib.
bool LoadLzmaLibrary(const char *soname, LzmaLibrary *functions, std::string *error);
bool LoadZlibLibrary(const char *soname, ZlibLibrary *functions, std::string *error);

// libarchive's functions, loaded from kArchiveLibraryName on the first call
// of any thread and kept for the process, with liblzma's from
// kLzmaLibraryName and zlib's from kZlibLibraryName: null when any cannot
// be loaded, with the reason in *error when error is not null.
const ArchiveLibrary *LoadedArchiveLibrary(std::string *error = nullptr);

// The functions once LoadedArchiveLibrary has given them; only the readers
// of archives call it, after that.
const ArchiveLibrary &Libarchive();
const LzmaLibrary &Liblzma();
const ZlibLibrary &Zlib();

#endif  // FILEVER_COMMAND_ARCHIVE_LIBRARY_H
