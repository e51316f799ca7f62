// Writes small archives for tests through libarchive's writer: ZIP, tar
// (plain, gzip, xz, lz4, zstd or bzip2), 7-Zip, cpio, ISO 9660, ar (as GNU
// ar writes it), xar, WARC, and a single file compressed with gzip (the raw
// format: one entry, its name not kept), holding files, directories and
// symbolic links, the bytes of the archive kept in memory.
#ifndef FILEVER_TESTS_ARCHIVE_WRITER_H
#define FILEVER_TESTS_ARCHIVE_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class ArchiveFormat {
    kZip,
    kTar,
    kTarGz,
    kTarXz,
    kTarLz4,
    kTarZstd,
    kTarBz2,
    k7z,
    kCpio,
    kCpioGz,
    kIso,
    kAr,
    kXar,
    kWarc,
    kGz,
};

struct ArchiveEntry {
    enum class Type { kFile, kDirectory, kSymlink };
    std::string name;
    std::string bytes;  // a file's bytes, or a link's target
    Type type = Type::kFile;
    // For a sparse file in a tar archive: the ranges (offset, length) that
    // hold data; the bytes between them, zeros, are holes.
    std::vector<std::pair<int64_t, int64_t>> data{};
    // Extended attributes (name, value), as a tar archive keeps a file's.
    std::vector<std::pair<std::string, std::string>> xattrs{};
};

// The archive's bytes. options are those of libarchive's writer, such as
// "zip:compression=store" or "zip:encryption=zipcrypt", and passphrase that
// of an encryption. Throws std::runtime_error with libarchive's words when
// the writer refuses something, an option above all.
std::string WriteArchive(ArchiveFormat format, const std::vector<ArchiveEntry> &entries,
                         const std::string &options = "", const std::string &passphrase = "");

#endif  // FILEVER_TESTS_ARCHIVE_WRITER_H
