// The content scanner's core: finds the first acceptable version text in a
// stream of bytes delivered in chunks of any size.
//
// The answer is the same wherever the chunk boundaries fall: it is the answer
// of one scan over the whole file, with a NUL imagined behind its last byte.
// The scanner keeps a bounded window of the bytes that a candidate still
// needs, plus a few remembered positions, so it runs in time linear in the
// file's size and in memory independent of it. It judges 64 bytes at a time
// with bit masks, so that a file full of candidates costs little more than
// one without.
#ifndef FILEVER_CONTENT_SCANNER_H
#define FILEVER_CONTENT_SCANNER_H

#include "context.h"
#include "marker_text.h"
#include "source_text.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

struct BlockMasks;  // the classes of 64 bytes (block_masks.h)
namespace block_masks {
struct Bits128;  // the masks of two blocks
}

class ContentScanner {
public:
    // searchMode 0 looks for signatures ("@#"), any other value for
    // "VerStamp:" texts. An accepted text is written to result: the text, then
    // zeros up to its 4096th byte, which is always zero.
    //
    // verStampResult, in signature mode only, asks for a look for the first
    // "VerStamp:" text in the same pass. When the signature search takes the
    // whole file (no Feed accepts a text, whatever Finish then answers),
    // VerStampFound() and the 4096 bytes of verStampResult are what a scan in
    // "VerStamp:" mode of the same bytes gives: the text, then zeros, or no
    // text and the buffer left as it was. Once a Feed accepts a signature,
    // the side answer means nothing.
    ContentScanner(uint32_t searchMode, char *result, char *verStampResult = nullptr);

    // Receives each text of an enumeration: the position of its first byte
    // among the bytes fed, the text in the result buffer (NUL-terminated) and
    // its length. Returns false to end the scan there.
    using TextSink = bool (*)(void *user, uint64_t position, const char *text, std::size_t length);

    // Makes the scan go on behind each text it accepts instead of ending
    // there, handing each to sink in file order: the same texts that one scan
    // gives first, then the first again of what follows each, as one scan over
    // the whole file (a candidate that begins inside an accepted text is not
    // one). Feed and Finish then return true only when the sink ended the
    // scan. The side look of a signature scan then runs to the end of the
    // file, unless the sink ends the scan. Call before the first Feed.
    void EnumerateTo(TextSink sink, void *user) {
        sink_ = sink;
        sinkUser_ = user;
    }

    // Scans the next size bytes of the file. Returns true once a text has
    // been accepted; later calls then do nothing.
    bool Feed(const unsigned char *data, std::size_t size);

    // Scans what is still undecided once the file has ended. Returns true
    // when a text has been accepted.
    bool Finish();

    // The file's last size bytes, at data with room bytes writable there:
    // Feed and Finish in one, which scans the bytes as the file's end where
    // they lie (writing zeros behind them) instead of copying what is
    // undecided aside first.
    bool FeedLast(unsigned char *data, std::size_t size, std::size_t room);

    // Makes the side look of a signature scan hand every "VerStamp:" text to
    // sink, in the order of their offsets, as an enumeration in "VerStamp:"
    // mode of the same bytes would (a text that begins inside another is
    // none), instead of stopping at the first; the sink's false ends the side
    // look alone. Call before the first Feed.
    void EnumerateVerStampsTo(TextSink sink, void *user) {
        sideSink_ = sink;
        sideUser_ = user;
    }

    // In an enumeration whose sink ends the scan while the side look has
    // found no "VerStamp:" text yet: the scan goes on for that text alone,
    // to its first one or the file's end, and the sink hears of nothing
    // more. Call from the sink, before it returns false.
    void LookOnForVerStamp() { lookOn_ = true; }
    // The sink ended the scan.
    bool SinkEnded() const { return sinkEnded_; }
    // The side look knows the file's first "VerStamp:" text, or that there
    // is none: it found one, or saw every byte.
    bool SideLookDecided() const { return verStampFound_ || finished_; }

    bool Found() const { return found_; }
    // The side look for a "VerStamp:" text found one (see the constructor).
    bool VerStampFound() const { return verStampFound_; }
    // Where the side look's text begins among the bytes fed.
    uint64_t VerStampPosition() const { return verStampPosition_; }

private:
    // Contiguous bytes of the file [base, base + size). At the end of the file
    // the byte behind the last one is a readable NUL, and so are the
    // kPadding bytes behind it.
    struct View {
        const unsigned char *data;
        uint64_t base;
        std::size_t size;
        bool eof;

        uint64_t End() const { return base + size; }
        const unsigned char *At(uint64_t pos) const { return data + (pos - base); }
        uint64_t PosOf(const unsigned char *byte) const { return base + static_cast<uint64_t>(byte - data); }
        // Bytes behind the data read as NUL, like the NUL behind the file.
        unsigned char Byte(uint64_t pos) const { return pos < End() ? data[pos - base] : 0; }
        // Where a search for a class of bytes may end: a class that holds NUL
        // finds the imagined NUL behind the file.
        uint64_t SearchEnd(uint64_t limit) const;
    };

    // The first byte of a class at or after a position, remembered so that
    // every byte is examined once as the positions asked for grow.
    struct NextOf {
        bool valid = false;
        uint64_t from = 0;     // the position asked for
        uint64_t scanned = 0;  // [from, scanned) holds no byte of the class
        bool found = false;    // ... and `at` is the first one
        uint64_t at = 0;
    };
    struct Hit {
        uint64_t pos;  // the byte found, or where the search ended
        bool found;    // a byte of the class lies before the limit asked for
    };
    using Finder = const unsigned char *(*)(const unsigned char *from, const unsigned char *to);

    // The search for a signature's closing: the first '#' at or after its
    // start, or a byte before an '@' that follows its start.
    struct ClosingSearch {
        bool valid = false;
        uint64_t from = 0;
        uint64_t scanned = 0;
        bool found = false;
        uint64_t at = 0;    // the byte where the closing search stops
        bool pass = false;  // that byte is '#'
    };

    static Hit Find(NextOf &cache, Finder finder, const View &view, uint64_t pos, uint64_t limit);
    void ExtendClosing(const View &view);
    bool ScanView(const View &view);
    bool FinishView(const View &tail);
    bool JudgeBlock(const View &view, uint64_t base, uint64_t limit, const BlockMasks &cur, const BlockMasks &next,
                    bool &hadCandidates);
    bool JudgeClosings(const View &view, uint64_t base, uint64_t valid, const BlockMasks &cur, const BlockMasks &behind,
                       uint64_t candidates, uint64_t vendorEnds);
    bool JudgeVerStamps(const View &view, uint64_t base, uint64_t candidates);
    uint64_t LengthMask(const View &view, uint64_t base, const BlockMasks &cur, const BlockMasks &next,
                        uint64_t wanted);
    void FollowSegment(uint64_t base, uint64_t terminators, uint64_t eligible, const block_masks::Bits128 &stops);
    bool JudgeSignature(const View &view, uint64_t p);
    static uint64_t VendorColon(const View &view, uint64_t p);
    static bool HasTerminator(const View &view, uint64_t from, uint64_t to);
    std::size_t CopySignature(const View &view, uint64_t p, uint64_t colon, uint64_t terminator, char *dest) const;
    bool Accept(uint64_t position, std::size_t length);
    uint64_t WaitingWith(uint64_t base) const;
    bool AcceptSharing(std::size_t count);
    uint64_t FirstUndecided(const View &view, uint64_t from) const;
    void KeepTail(const View &view);

    // A found text and its NUL fill the library's result buffer at most.
    static constexpr std::size_t kTextSize = kVersionBufSize;
    // Bytes from a candidate's first byte that decide it: a signature's
    // terminator may lie 4096 bytes behind its '@'; a "VerStamp:" text is
    // copied for at most 4095 bytes.
    static constexpr std::size_t kSignatureLookahead = kTextSize + 1;
    static constexpr std::size_t kVerStampLookahead = kTextSize - 1;
    // Zeros behind the last chunk's kept bytes, so that the block code reads
    // whole blocks there too.
    static constexpr std::size_t kPadding = 256;
    static constexpr uint64_t kNone = UINT64_MAX;

    const bool signatureMode_;
    // The markers, put together at run time once per scanner, so that the
    // library holds no marker among its own bytes.
    const marker_text::Marker<2> signatureMarks_ = marker_text::SignatureMarks();
    const marker_text::Marker<marker_text::kVerStampSize> verStampMarker_ = marker_text::VerStamp();
    char *const result_;
    char *const verStampResult_;  // the side look's buffer, or null
    bool sideOnly_ = false;       // the signature is accepted; the side look finishes alone
    bool lookOn_ = false;         // the side look goes on when the sink ends the scan
    TextSink sideSink_ = nullptr; // the side look's texts, each, or only the first kept
    void *sideUser_ = nullptr;
    bool sideDone_ = false;       // the side look's sink wants no more
    uint64_t sideResumeAt_ = 0;   // the first position behind the side look's last text
    // The side look still looks: for its first text, or for every text its
    // sink wants.
    bool SideLookOn() const {
        return verStampResult_ != nullptr && !sideDone_ && (sideSink_ != nullptr || !verStampFound_);
    }
    bool sinkEnded_ = false;
    const std::size_t lookahead_;
    bool found_ = false;
    bool verStampFound_ = false;
    uint64_t verStampPosition_ = 0;
    bool finished_ = false;

    // An enumeration's sink, and the first position behind its last text:
    // candidates before it lie inside that text.
    TextSink sink_ = nullptr;
    void *sinkUser_ = nullptr;
    uint64_t resumeAt_ = 0;

    uint64_t fed_ = 0;   // bytes delivered so far
    uint64_t next_ = 0;  // the first position not yet judged

    // Undecided bytes [tailBase_, tailBase_ + tailLen_) and, behind them, the
    // head of the next chunk.
    unsigned char window_[2 * kTextSize + 2 + kPadding];  // only its bytes in use are read
    uint64_t tailBase_ = 0;
    std::size_t tailLen_ = 0;

    // Lookahead for whole blocks: the next terminator (NUL, CR or LF) and the
    // next '#' or '@' behind the two blocks at hand.
    NextOf terminatorAhead_;
    NextOf closingAhead_;
    ClosingSearch closing_;

    // The first signature candidate with an acceptable vendor since the last
    // NUL, CR or LF before next_, or kNone. When the first NUL behind it lies
    // more than 4096 bytes away, the CR or LF that ends its line counts as a
    // NUL for every candidate of the line.
    uint64_t lineFirst_ = kNone;
    // No NUL, CR or LF lies in [quietFrom_, quietEnd_ + 4096), so that every
    // signature candidate in [quietFrom_, quietEnd_) fails.
    uint64_t quietFrom_ = 0;
    uint64_t quietEnd_ = 0;

    // A signature that passed every test but its closing, which lies beyond
    // the bytes at hand; its text is kept until the closing is found.
    bool waiting_ = false;
    uint64_t heldPosition_ = 0;
    uint64_t heldColon_ = 0;
    std::size_t heldLength_ = 0;
    char held_[kTextSize];  // written whole before it is read
    // In an enumeration, the candidates that wait with the held one: they
    // lie before its ':', at most 40 bytes behind it, so their texts lie in
    // sharedText_ at their distance from it.
    struct Sharing {
        uint64_t position;
        std::size_t length;
    };
    static constexpr std::size_t kMaxSharing = 20;
    static constexpr std::size_t kVendorReach = 40;
    Sharing sharingAt_[kMaxSharing];
    std::size_t sharing_ = 0;
    unsigned char sharedText_[kVendorReach + kTextSize];
};

// Search modes of SearchFileForVersionString.
inline constexpr uint32_t kSearchSignature = 0;  // texts that begin with "@#"
inline constexpr uint32_t kSearchVerStamp = 1;   // texts that begin with "VerStamp:" (any nonzero mode)

#endif  // FILEVER_CONTENT_SCANNER_H
