/*
 * Builds an archive in memory with libarchive and returns its bytes as a string. WriteArchive sets
 * format and filter first, then passphrase and options, and only then opens the writer, because
 * libarchive takes these settings only before the open. Each entry follows as a header and, for a
 * file, its data. Check turns a refusal into a std::runtime_error, and the unique_ptr owners
 * release writer and entry on that way out too.
 */
#include "archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace {

// Drops the code of the free, so a failure while finishing the archive would go unseen here;
// WriteArchive therefore closes the writer itself first.
struct WriterFree {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

// The writer's output callback; out is the string handed to archive_write_open. Returning the full
// size tells libarchive that the whole block was taken.
la_ssize_t Append(archive *, void *out, const void *data, size_t size) {
    static_cast<std::string *>(out)->append(static_cast<const char *>(data), size);
    return static_cast<la_ssize_t>(size);
}

// Throws with libarchive's words when a call of the writer did not succeed.
void Check(archive *a, int code, const char *what) {
    // Anything but ARCHIVE_OK throws, so a mere ARCHIVE_WARN does too.
    if (code != ARCHIVE_OK) {
        // May be null when libarchive recorded no error.
        const char *words = archive_error_string(a);
        throw std::runtime_error(std::string(what) + ": " + (words != nullptr ? words : "refused"));
    }
}

void SetFormat(archive *a, ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::kZip:
        Check(a, archive_write_set_format_zip(a), "zip");
        return;
    case ArchiveFormat::kTar:
    case ArchiveFormat::kTarGz:
    case ArchiveFormat::kTarXz:
    case ArchiveFormat::kTarLz4:
    case ArchiveFormat::kTarZstd:
    case ArchiveFormat::kTarBz2:
        Check(a, archive_write_set_format_pax_restricted(a), "tar");
        break;
    case ArchiveFormat::kAr:
        Check(a, archive_write_set_format_ar_svr4(a), "ar");
        return;
    case ArchiveFormat::kXar:
        Check(a, archive_write_set_format_xar(a), "xar");
        return;
    case ArchiveFormat::kWarc:
        Check(a, archive_write_set_format_warc(a), "WARC");
        return;
    // The raw format stores the bytes of a single regular file without name or metadata, so the
    // result is a plain gzip stream; a second entry is refused at its header.
    case ArchiveFormat::kGz:
        Check(a, archive_write_set_format_raw(a), "raw");
        Check(a, archive_write_add_filter_gzip(a), "gzip");
        return;
    case ArchiveFormat::k7z:
        Check(a, archive_write_set_format_7zip(a), "7-Zip");
        return;
    case ArchiveFormat::kCpio:
        Check(a, archive_write_set_format_cpio_newc(a), "cpio");
        return;
    case ArchiveFormat::kCpioGz:
        Check(a, archive_write_set_format_cpio_newc(a), "cpio");
        Check(a, archive_write_add_filter_gzip(a), "gzip");
        return;
    case ArchiveFormat::kIso:
        Check(a, archive_write_set_format_iso9660(a), "ISO 9660");
        return;
    }
    // Only the tar cases arrive here, the others having returned. kTar matches no branch and stays
    // uncompressed.
    if (format == ArchiveFormat::kTarGz)
        Check(a, archive_write_add_filter_gzip(a), "gzip");
    else if (format == ArchiveFormat::kTarXz)
        Check(a, archive_write_add_filter_xz(a), "xz");
    else if (format == ArchiveFormat::kTarLz4)
        Check(a, archive_write_add_filter_lz4(a), "lz4");
    else if (format == ArchiveFormat::kTarZstd)
        Check(a, archive_write_add_filter_zstd(a), "zstd");
    else if (format == ArchiveFormat::kTarBz2)
        Check(a, archive_write_add_filter_bzip2(a), "bzip2");
}

}  // namespace

std::string WriteArchive(ArchiveFormat format, const std::vector<ArchiveEntry> &entries, const std::string &options,
                         const std::string &passphrase) {
    // Freeing the writer writes what is left, so out outlives it.
    std::string out;
    const std::unique_ptr<archive, WriterFree> owner(archive_write_new());
    archive *const a = owner.get();
    SetFormat(a, format);
    // For ZIP the passphrase alone encrypts nothing: the options have to ask for encryption as
    // well.
    if (!passphrase.empty())
        Check(a, archive_write_set_passphrase(a, passphrase.c_str()), "passphrase");
    // Options go to the format and filters already chosen, so SetFormat has to run before this.
    if (!options.empty())
        Check(a, archive_write_set_options(a, options.c_str()), options.c_str());
    // No padding behind the last block: the archive is as long as it needs.
    Check(a, archive_write_set_bytes_in_last_block(a, 1), "block");
    Check(a, archive_write_open(a, &out, nullptr, Append, nullptr), "open");
    for (const ArchiveEntry &e : entries) {
        const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        // One fixed time for each entry, so that entry times do not depend on when the archive is
        // written.
        archive_entry_set_mtime(entry.get(), 970843919, 0);
        switch (e.type) {
        case ArchiveEntry::Type::kFile:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.bytes.size()));
            // Each pair marks a stretch that holds data, and the rest of the file counts as holes.
            // With 10000 bytes and the pair {4096, 512}, only those 512 are data, yet the size set
            // above and the bytes written below still cover all 10000.
            for (const auto &[offset, length] : e.data)
                archive_entry_sparse_add_entry(entry.get(), offset, length);
            for (const auto &[name, value] : e.xattrs)
                archive_entry_xattr_add_entry(entry.get(), name.c_str(), value.data(), value.size());
            break;
        case ArchiveEntry::Type::kDirectory:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            archive_entry_set_size(entry.get(), 0);
            break;
        case ArchiveEntry::Type::kSymlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_perm(entry.get(), 0777);
            // Here e.bytes is the link's target. It travels with the entry's header, hence the
            // size of 0 and no data written below.
            archive_entry_set_symlink(entry.get(), e.bytes.c_str());
            archive_entry_set_size(entry.get(), 0);
            break;
        }
        Check(a, archive_write_header(a, entry.get()), e.name.c_str());
        // archive_write_data returns the count it took or a negative code. A short count is no
        // error code by itself, so ARCHIVE_FATAL is passed to make Check throw for both.
        if (e.type == ArchiveEntry::Type::kFile && !e.bytes.empty() &&
            archive_write_data(a, e.bytes.data(), e.bytes.size()) != static_cast<la_ssize_t>(e.bytes.size()))
            Check(a, ARCHIVE_FATAL, e.name.c_str());
    }
    // Closing writes the archive's end into out, so it must come before the return: what the
    // owner's free appended afterwards could miss the returned string.
    Check(a, archive_write_close(a), "close");
    return out;
}
