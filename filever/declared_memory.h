// The decoder memory that compressed data declares in its first bytes, read
// before any decoder is given them: a dictionary, a window or a model size
// of a few bytes can ask for gigabytes, and the bound on the memory of
// show --archives is checked against what they ask, so that such data is
// refused in words instead of being decoded. Plain functions over bytes:
// where the bytes come from is the reader's affair (member_bytes.h).
#ifndef FILEVER_COMMAND_DECLARED_MEMORY_H
#define FILEVER_COMMAND_DECLARED_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a decoder would take, by what its data declares.
struct DeclaredMemory {
    uint64_t bytes = 0;  // the memory that the decoder takes for it
    std::string what;    // what declares it, such as "zstd frame"
    // Why what its decoders would take cannot be told here, when it cannot
    // (bytes is then 0): data that cannot be checked is not decoded.
    std::string unchecked{};
};

// The words that refuse data whose decoder needs more than the room left:
// "WHAT needs N bytes of decoder memory, more than the M bytes left it
// (--archive-memory)".
std::string OverMemoryWords(std::string_view what, uint64_t needs, uint64_t room);
// The words that refuse data whose decoder memory cannot be told before it
// is decoded: "WHAT: its decoder memory cannot be checked before decoding
// here (WHY): not read".
std::string UncheckedWords(std::string_view what, std::string_view why);
// The words for declared, over room or unchecked.
std::string RefusalWords(const DeclaredMemory &declared, uint64_t room);

// The ZIP compression method that libarchive's name of a ZIP archive's
// format names, as it names it while a member is read ("ZIP 2.0 (lzma)"):
// one of those whose decoders take memory by what the member's data
// declares (bzip2 12, LZMA 14, zstd 93, xz 95, PPMd 98), or none.
std::optional<unsigned> ZipMethodOf(std::string_view formatName);

// What the data of a ZIP member of method is called in messages, such as
// "lzma data".
const char *ZipMethodWhat(unsigned method);

// How many of the first bytes of a member's data ZipMemberMemory looks at
// for method (fewer may do when the data is shorter).
std::size_t ZipHeaderSize(unsigned method);

// The decoder memory that the first bytes of a ZIP member's data of method
// declare: the dictionary of LZMA (14), that of the first block of an xz
// stream (95), the window of a zstd stream's first frame (93), the model
// size of PPMd (98). None for bzip2 (12), whose blocks of at most 900 KB
// need a few MiB at most, and where the bytes say nothing that a decoder
// could use: it finds them damaged then, before taking any memory.
std::optional<DeclaredMemory> ZipMemberMemory(unsigned method, const unsigned char *data, std::size_t size);

// The frames of a zstd stream walked as its bytes pass, by their headers
// alone (the blocks' data is passed over by the sizes their headers give):
// each frame's window, the memory its decoder takes, is checked against
// room before the bytes that follow the frame's header are passed on.
class ZstdFrameWalk {
public:
    explicit ZstdFrameWalk(uint64_t room) : room_(room) {}

    // Walks the next bytes of the stream. False once a frame declares more
    // than room (Over says what), or the bytes are no more zstd frames: the
    // walk ends there.
    bool Walk(const unsigned char *data, std::size_t size);

    // The frame that declares more than room, once one did.
    const std::optional<DeclaredMemory> &Over() const { return over_; }
    // The memory that each frame may declare.
    uint64_t Room() const { return room_; }
    // The window of the frame being walked, 0 before the first.
    uint64_t Window() const { return window_; }
    // The largest window of the frames walked so far.
    uint64_t Most() const { return most_; }

    // For a walk over bytes that can be read anywhere: how many the walk
    // passes over next without looking at them (0 when it wants a header's
    // bytes), so that they need not be read; PassOver passes over n of them.
    uint64_t Passing() const { return state_ == State::kPass ? pass_ : 0; }
    void PassOver(uint64_t n);
    // How many bytes the header being gathered still wants.
    std::size_t Wanted() const { return need_ - have_; }

private:
    enum class State { kMagic, kSkippableSize, kFrameHeader, kBlockHeader, kPass, kEnded };

    // The bytes of a header gathered so far; need_ of them make it whole.
    void Collect(State state, std::size_t need);
    bool Whole();

    uint64_t room_;
    State state_ = State::kMagic;
    State afterPass_ = State::kMagic;
    unsigned char header_[18] = {};
    std::size_t have_ = 0;
    std::size_t need_ = 4;
    uint64_t pass_ = 0;       // bytes of data to pass over
    bool checksum_ = false;   // the frame being walked ends with a checksum
    uint64_t window_ = 0;
    uint64_t most_ = 0;
    std::optional<DeclaredMemory> over_;
};

// The bytes of an archive from an offset: how many were put into the
// buffer.
using ReadAt = std::function<std::size_t(uint64_t at, unsigned char *into, std::size_t size)>;

// Why the decoder memory of xz data cannot be checked, when its stream
// cannot be walked.
inline constexpr char kXzUnwalked[] = "its xz stream's blocks cannot be walked from its index";

// The largest dictionary that the blocks of the xz stream of size bytes at
// begin declare (or of the streams, one behind the other with padding
// between, that they are), walked from its end: each stream's footer gives
// its index, which gives the size of each block, whose header gives its
// filters. None when the bytes cannot be walked so: they are no whole xz
// stream, or their index is beyond the bounds of the walk.
std::optional<uint64_t> XzStreamDictionary(const ReadAt &readAt, uint64_t begin, uint64_t size);

// The frames of the zstd stream of size bytes at begin walked by their
// headers (the blocks' data is not read): the first frame whose window
// needs more than room, else the largest window of any frame; none when the
// bytes begin no frame.
std::optional<DeclaredMemory> ZstdStreamMemory(const ReadAt &readAt, uint64_t begin, uint64_t size, uint64_t room);

// Decodes the packed bytes of a 7-Zip header, an LZMA (lzma2 false) or
// LZMA2 stream of the coder's properties, into exactly unpacked->size()
// bytes: false when that cannot be done.
using HeaderDecoder = std::function<bool(bool lzma2, const std::string &properties,
                                         const std::vector<unsigned char> &packed, std::vector<unsigned char> *unpacked)>;

// What the header of a 7-Zip archive declares beyond room, before any of it
// is decoded: a folder whose coders (LZMA's and LZMA2's dictionary, PPMd's
// model) need more, or a header larger than room. An encoded header's own
// folder is checked first, then it is decoded by decode (when it is one
// LZMA or LZMA2 coder) and the archive's folders checked; a header encoded
// otherwise (such as with PPMd) is unchecked, as its folders cannot be
// found here, but for an encrypted one, which libarchive does not read.
// None when all is within room, or what the header says cannot be read
// (libarchive finds it damaged then).
std::optional<DeclaredMemory> SevenZipMemory(const ReadAt &readAt, uint64_t room, const HeaderDecoder &decode);

// The CRC-32 of bytes, as zlib computes it.
using Crc32Of = std::function<uint32_t(const unsigned char *data, std::size_t size)>;

// Where the 7-Zip archive that a self-extracting program carries begins,
// as libarchive finds it: the first signature from 156 KiB into the
// program on, up to until, whose start header's CRC holds. None when there
// is none.
std::optional<uint64_t> SevenZipBehindProgram(const ReadAt &readAt, uint64_t until, const Crc32Of &crc32);

// The decoder memory that the RAR 5 file header whose data begins at
// dataAt declares: the dictionary of a member that is compressed (at most
// 64 MiB, which libarchive allows). Found by walking the archive's headers
// from *walkAt, the offset of a header at or before that one (0: the
// archive's start), which is left at the next header for the next member.
// solid is set when the member goes on from those before it: it cannot be
// passed over without decoding them and it.
std::optional<DeclaredMemory> Rar5Memory(const ReadAt &readAt, uint64_t dataAt, uint64_t *walkAt, bool *solid);

// The same for a RAR 4 member: the model size that the PPMd block with
// which its data begins declares (at most 256 MiB); the other dictionary
// of RAR 4 is at most 4 MiB.
std::optional<DeclaredMemory> Rar4Memory(const ReadAt &readAt, uint64_t dataAt, uint64_t *walkAt, bool *solid);

// Inflates a xar archive's table of contents (zlib's form) into exactly
// unpacked->size() bytes: false when that cannot be done.
using TocInflater = std::function<bool(const std::vector<unsigned char> &packed, std::vector<unsigned char> *unpacked)>;

// What the table of contents of a xar archive declares beyond room, before
// libarchive reads any of it: a member's data (or extended attribute)
// encoded with xz or lzma whose first bytes declare a dictionary that needs
// more, or a table larger than room. None when all is within room, or what
// the archive says cannot be read.
std::optional<DeclaredMemory> XarMemory(const ReadAt &readAt, uint64_t room, const TocInflater &inflate);

// What the headers of a cpio archive of the portable kinds (magic
// "070701" or "070702", whose sizes have eight hex digits) declare beyond
// room, before libarchive reads any of it: libarchive holds a member's
// name, and a symbolic link's target, whole in memory, taking the memory
// the header declares before it reads a byte of them. Walks the headers
// from the first on; none when all is within room or where the headers
// end.
std::optional<DeclaredMemory> CpioMemory(const ReadAt &readAt, uint64_t room);
// The first bytes of a cpio archive's header of the portable kinds.
bool BeginsPortableCpio(const unsigned char *data, std::size_t size);

// The zstd magic number, with which a zstd stream begins.
bool BeginsZstd(const unsigned char *data, std::size_t size);
// The xz magic bytes, with which an xz stream begins.
bool BeginsXz(const unsigned char *data, std::size_t size);
// The first bytes of a 7-Zip archive, and of a xar archive.
inline constexpr std::string_view kSevenZipMagic("7z\xbc\xaf\x27\x1c", 6);
inline constexpr std::string_view kXarMagic("xar!", 4);

#endif  // FILEVER_COMMAND_DECLARED_MEMORY_H
