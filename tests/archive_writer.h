// Writes small archives for tests through libarchive's writer: ZIP, tar
// (plain, gzip, xz or lz4), 7-Zip, cpio and ISO 9660, holding files,
// directories and symbolic links, the bytes of the archive kept in memory.
#ifndef FILEVER_TESTS_ARCHIVE_WRITER_H
#define FILEVER_TESTS_ARCHIVE_WRITER_H

#include <string>
#include <vector>

enum class ArchiveFormat { kZip, kTar, kTarGz, kTarXz, kTarLz4, k7z, kCpio, kIso };

struct ArchiveEntry {
    enum class Type { kFile, kDirectory, kSymlink };
    std::string name;
    std::string bytes;  // a file's bytes, or a link's target
    Type type = Type::kFile;
};

// The archive's bytes. options are those of libarchive's writer, such as
// "zip:compression=store" or "zip:encryption=zipcrypt", and passphrase that
// of an encryption. Throws std::runtime_error with libarchive's words when
// the writer refuses something, an option above all.
std::string WriteArchive(ArchiveFormat format, const std::vector<ArchiveEntry> &entries,
                         const std::string &options = "", const std::string &passphrase = "");

#endif  // FILEVER_TESTS_ARCHIVE_WRITER_H
