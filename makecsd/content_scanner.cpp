// The file content scanner: SearchFileForVersionString and its core.
//
// A signature candidate is accepted when, taken as one scan over the whole
// file:
//  - it begins "@#" and a ':' follows among its first 40 bytes (the '@'
//    counted as the first), with no byte of 0x80 or more before it;
//  - its first NUL, CR or LF lies at most 4096 bytes behind the '@';
//  - the first byte after the ':' that is a '#', or that is followed by an
//    '@', is a '#' (the closing search has no bound but the file).
// Its text runs from the '@' to the first CR, LF or NUL after the ':', or to
// an earlier NUL, and is cut to 4095 bytes. A candidate whose first NUL lies
// more than 4096 bytes away turns its first CR or LF into a NUL for the rest
// of the scan; later candidates see that NUL when they count and copy.
//
// A "VerStamp:" text is accepted at the first "VerStamp:" in the file and
// runs to the next NUL, cut to 4095 bytes.
//
// The first acceptable candidate in file order wins. Candidates that the
// bytes at hand cannot decide are kept in a small window until the next
// chunk arrives. The unbounded parts are remembered as positions instead: the
// closing search, which every waiting candidate shares, and the CR or LF that
// a long candidate turned into a NUL.
#include "content_scanner.h"

#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"

#include <algorithm>
#include <cstring>

namespace {

// ---- Searches for classes of bytes ---------------------------------------
// Sixteen bytes at a time, with the compilers' portable vector types: the
// scanner spends its time in these loops on files full of candidates.

using Block = uint8_t __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kBlockSize = sizeof(Block);

// Vectors are passed by reference only: by value, their calling convention
// would depend on the vector unit the code is built for.
inline void LoadBlock(Block &b, const unsigned char *p) { std::memcpy(&b, p, sizeof b); }

template <typename Mask>
inline bool AnySet(const Mask &mask) {
    static_assert(sizeof mask == sizeof(Block));
    uint64_t words[sizeof mask / sizeof(uint64_t)];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

template <typename Class>
inline const unsigned char *FindFirstOf(const unsigned char *from, const unsigned char *to) {
    while (to - from >= kBlockSize && !Class::AnyIn(from))
        from += kBlockSize;
    while (from < to && !Class::Matches(*from))
        ++from;
    return from;
}

// The first position in [from, to - 1) where `first` is followed by
// `second`, or `to`. One pass, however often `first` alone occurs.
const unsigned char *FindPair(const unsigned char *from, const unsigned char *to, unsigned char first,
                              unsigned char second) {
    if (to - from < 2)
        return to;
    const unsigned char *last = to - 1;
    Block a, b, c, d;
    while (last - from >= 2 * kBlockSize) {
        LoadBlock(a, from);
        LoadBlock(b, from + 1);
        LoadBlock(c, from + kBlockSize);
        LoadBlock(d, from + kBlockSize + 1);
        if (AnySet(((a == first) & (b == second)) | ((c == first) & (d == second))))
            break;
        from += 2 * kBlockSize;
    }
    for (; from < last; ++from)
        if (from[0] == first && from[1] == second)
            return from;
    return to;
}

struct VendorEndClass {  // ':' or a byte of 0x80 or more
    static bool Matches(unsigned char c) { return c == ':' || c >= 0x80; }
    static bool AnyIn(const unsigned char *p) {
        Block b;
        LoadBlock(b, p);
        return AnySet((b == ':') | (b >= 0x80));
    }
};
struct TerminatorClass {  // NUL, CR or LF
    static bool Matches(unsigned char c) { return c == 0 || c == '\r' || c == '\n'; }
    static bool AnyIn(const unsigned char *p) {
        Block b;
        LoadBlock(b, p);
        return AnySet((b == 0) | (b == '\r') | (b == '\n'));
    }
};
struct ClosingClass {  // the bytes that can stop a closing search
    static bool Matches(unsigned char c) { return c == '#' || c == '@'; }
    static bool AnyIn(const unsigned char *p) {
        Block b;
        LoadBlock(b, p);
        return AnySet((b == '#') | (b == '@'));
    }
};

const unsigned char *FindNul(const unsigned char *from, const unsigned char *to) {
    const void *hit = std::memchr(from, 0, static_cast<std::size_t>(to - from));
    return hit != nullptr ? static_cast<const unsigned char *>(hit) : to;
}

// An accepted text as the library hands it on: the bytes, then zeros to the
// end of the 4096, so that byte 4095 is always zero.
void StoreText(char *dest, const unsigned char *text, std::size_t length) {
    std::memcpy(dest, text, length);
    std::memset(dest + length, 0, kVersionBufSize - length);
}

constexpr char kVerStampMarker[] = "VerStamp:";
constexpr std::size_t kVerStampMarkerSize = sizeof kVerStampMarker - 1;

}  // namespace

// ---- The core --------------------------------------------------------------

ContentScanner::ContentScanner(uint32_t searchMode, char *result)
    : signatureMode_(searchMode == kSearchSignature),
      lookahead_(signatureMode_ ? kSignatureLookahead : kVerStampLookahead),
      result_(result) {}

uint64_t ContentScanner::View::SearchEnd(uint64_t limit) const {
    return std::min(limit, End() + (eof ? 1 : 0));
}

ContentScanner::Hit ContentScanner::Find(NextOf &cache, Finder finder, const View &view, uint64_t pos,
                                         uint64_t limit) {
    const bool reusable = cache.valid && cache.from <= pos &&
                          (cache.found ? pos <= cache.at : pos <= cache.scanned);
    if (!reusable)
        cache = NextOf{true, pos, pos, false, 0, false};
    if (cache.found)
        return {cache.at, cache.at < limit};
    const uint64_t end = view.SearchEnd(limit);
    if (cache.scanned < end) {
        const unsigned char *hit = finder(view.At(cache.scanned), view.At(end));
        const uint64_t at = view.PosOf(hit);
        if (at < end) {
            cache.found = true;
            cache.at = at;
            return {at, true};
        }
        cache.scanned = end;
    }
    return {cache.scanned, false};
}

// Continues the closing search over the view. A '#' stops it and passes; an
// '@' stops it on the byte before, which fails, except an '@' right at the
// start, whose byte before lies outside the search.
void ContentScanner::ExtendClosing(const View &view) {
    ClosingSearch &c = closing_;
    const uint64_t end = view.End();
    while (!c.found && c.scanned < end) {
        const unsigned char *hit = FindFirstOf<ClosingClass>(view.At(c.scanned), view.At(end));
        const uint64_t at = view.PosOf(hit);
        c.scanned = at;
        if (at == end)
            break;
        if (*hit == '#') {
            c.found = true;
            c.at = at;
            c.pass = true;
        } else if (at > c.from) {
            c.found = true;
            c.at = at - 1;
            c.pass = false;
        } else {
            c.scanned = at + 1;
        }
    }
}

bool ContentScanner::ScanView(const View &view) {
    // A waiting candidate is decided by its closing, which the new bytes may
    // hold. The file's end without one fails it.
    if (waiting_) {
        ExtendClosing(view);
        if (closing_.found || view.eof) {
            waiting_ = false;
            if (closing_.found && closing_.pass) {
                std::memcpy(result_, held_, kTextSize);
                found_ = true;
                return true;
            }
        }
    }
    // A terminator that counts as a NUL is followed through every byte, so
    // that the candidates behind it find it wherever it lies.
    if (terminator_.marked)
        Find(terminator_, FindFirstOf<TerminatorClass>, view, std::max(terminator_.from, view.base),
             view.SearchEnd(UINT64_MAX));

    // Only a marker's first two bytes start the tests of a candidate. The
    // view's last byte may be the first of them, with the second yet to come.
    const unsigned char first = signatureMode_ ? '@' : 'V';
    const unsigned char second = signatureMode_ ? '#' : 'e';
    const uint64_t end = view.End();
    uint64_t p = std::max(next_, view.base);
    while (p < end) {
        const unsigned char *hit = FindPair(view.At(p), view.At(end), first, second);
        if (hit == view.At(end)) {
            if (view.eof || view.Byte(end - 1) != first) {
                p = end;
                break;
            }
            hit = view.At(end - 1);
        }
        p = view.PosOf(hit);
        const Verdict verdict = signatureMode_ ? JudgeSignature(view, p) : JudgeVerStamp(view, p);
        if (verdict == Verdict::kAccepted) {
            found_ = true;
            return true;
        }
        if (verdict == Verdict::kDefer)
            break;
        ++p;
        // Behind a terminator that counts as a NUL, every candidate more than
        // 4096 bytes before it fails its length with nothing left to change:
        // skip them at once.
        if (terminator_.marked) {
            const uint64_t bound = terminator_.found ? terminator_.at : terminator_.scanned;
            if (bound > kTextSize)
                p = std::max(p, std::min(bound - kTextSize, end));
        }
    }
    next_ = p;
    return false;
}

ContentScanner::Verdict ContentScanner::JudgeSignature(const View &view, uint64_t p) {
    const uint64_t end = view.End();
    if (p + 1 == end && !view.eof)
        return Verdict::kDefer;
    if (view.Byte(p + 1) != '#')
        return Verdict::kNext;
    if (!view.eof && p + lookahead_ > end)
        return Verdict::kDefer;

    // Vendor: up to the first ':' or byte of 0x80 or more, which must be one
    // of the first 40 bytes; the end of the file before it fails.
    const Hit vendor = Find(vendorEnd_, FindFirstOf<VendorEndClass>, view, p + 2, p + 40);
    if (!vendor.found || view.Byte(vendor.pos) != ':')
        return Verdict::kNext;
    const uint64_t colon = vendor.pos;
    if (view.eof && colon + 1 == end)
        return Verdict::kNext;  // nothing can follow the ':'

    // Length: the first NUL, CR or LF must lie at most 4096 bytes behind the
    // '@'. When no NUL does, the first CR or LF is turned into one, for good.
    const Hit term = Find(terminator_, FindFirstOf<TerminatorClass>, view, p, p + kTextSize + 1);
    Hit nul = term;
    if (!terminator_.marked && !(term.found && view.Byte(term.pos) == 0))
        nul = Find(nul_, FindNul, view, p, p + kTextSize + 1);
    if (!nul.found) {
        terminator_.marked = true;
        Find(terminator_, FindFirstOf<TerminatorClass>, view, p, view.SearchEnd(UINT64_MAX));
    }
    if (!term.found)
        return Verdict::kNext;

    // Closing. While a candidate waits for its closing, every later one that
    // passes shares it: its own closing search would start inside the same
    // stretch without a stop. Either the waiting one wins or all fail.
    if (waiting_)
        return Verdict::kNext;
    const uint64_t from = colon + 1;
    const bool reusable = closing_.valid && closing_.from <= from &&
                          (closing_.found ? from <= closing_.at : from < closing_.scanned);
    if (!reusable)
        closing_ = ClosingSearch{true, from, from, false, 0, false};
    ExtendClosing(view);
    if (closing_.found && !closing_.pass)
        return Verdict::kNext;

    const uint64_t textNul = terminator_.marked ? term.pos : nul.pos;
    if (closing_.found) {
        CopySignature(view, p, colon, term.pos, textNul, result_);
        return Verdict::kAccepted;
    }
    if (view.eof)
        return Verdict::kNext;  // no closing before the end of the file
    waiting_ = true;
    CopySignature(view, p, colon, term.pos, textNul, held_);
    return Verdict::kNext;
}

// The text runs from the '@' to the first CR, LF or NUL after the ':', or to
// an earlier NUL (`nul`, a CR or LF turned into one included), cut to 4095
// bytes. `terminator` is the first NUL, CR or LF after the '@'.
void ContentScanner::CopySignature(const View &view, uint64_t p, uint64_t colon, uint64_t terminator,
                                   uint64_t nul, char *dest) {
    const uint64_t cut = p + kTextSize - 1;
    uint64_t textEnd = terminator;
    if (terminator < colon) {
        const uint64_t limit = view.SearchEnd(cut);
        textEnd = colon + 1 < limit ? view.PosOf(FindFirstOf<TerminatorClass>(view.At(colon + 1), view.At(limit)))
                                    : limit;
    }
    const uint64_t stop = std::min({textEnd, nul, cut, view.End()});
    StoreText(dest, view.At(p), static_cast<std::size_t>(stop - p));
}

ContentScanner::Verdict ContentScanner::JudgeVerStamp(const View &view, uint64_t p) {
    const uint64_t end = view.End();
    const auto available = static_cast<std::size_t>(std::min<uint64_t>(end - p, kVerStampMarkerSize));
    if (std::memcmp(view.At(p), kVerStampMarker, available) != 0)
        return Verdict::kNext;
    if (available < kVerStampMarkerSize)
        return view.eof ? Verdict::kNext : Verdict::kDefer;
    if (!view.eof && p + lookahead_ > end)
        return Verdict::kDefer;
    const uint64_t stop = std::min(end, p + kTextSize - 1);
    StoreText(result_, view.At(p), static_cast<std::size_t>(FindNul(view.At(p), view.At(stop)) - view.At(p)));
    return Verdict::kAccepted;
}

// Keeps the undecided bytes from next_ to the view's end for the next chunk.
void ContentScanner::KeepTail(const View &view) {
    const auto length = static_cast<std::size_t>(view.End() - next_);
    if (view.At(next_) != window_)
        std::memmove(window_, view.At(next_), length);
    tailBase_ = next_;
    tailLen_ = length;
}

bool ContentScanner::Feed(const unsigned char *data, std::size_t size) {
    if (found_ || finished_ || size == 0)
        return found_;
    const uint64_t chunkBase = fed_;
    fed_ += size;
    if (tailLen_ > 0) {
        // The kept bytes and the head of the chunk, enough for every kept
        // candidate to be decided.
        const std::size_t head = std::min(size, lookahead_ - 1);
        std::memcpy(window_ + tailLen_, data, head);
        const View joined{window_, tailBase_, tailLen_ + head, false};
        if (ScanView(joined))
            return true;
        if (head == size) {
            KeepTail(joined);
            return false;
        }
        tailLen_ = 0;
    }
    const View chunk{data, chunkBase, size, false};
    if (ScanView(chunk))
        return true;
    KeepTail(chunk);
    return false;
}

bool ContentScanner::Finish() {
    if (found_ || finished_)
        return found_;
    finished_ = true;
    if (tailLen_ == 0)
        tailBase_ = fed_;
    window_[tailLen_] = 0;
    return ScanView(View{window_, tailBase_, tailLen_, true});
}

// ---- Reading the file -----------------------------------------------------

uint32_t ScanLookupFile(LookupFile &file, uint32_t *pfFound, uint32_t ulSearchMode, std::size_t chunkSize) {
    *pfFound = 0;
    cVersionBuf[0] = '\0';
    const bool signatureMode = ulSearchMode == kSearchSignature;
    const HostFileInfo &info = file.Info();
    const int64_t scanStart = Host().now();
    // The "VerStamp:" answer is written where it is kept; in a signature
    // search it is looked for on the same pass.
    char *verStamp = VerStampScratch();
    ContentScanner scanner(ulSearchMode, signatureMode ? cVersionBuf : verStamp);
    ContentScanner sideScanner(kSearchVerStamp, verStamp);
    const auto feed = [&](const unsigned char *data, std::size_t size) {
        const bool found = scanner.Feed(data, size);
        if (signatureMode && !found)
            sideScanner.Feed(data, size);
        return found;
    };

    const auto want = static_cast<uint32_t>(std::clamp<std::size_t>(chunkSize, 1, kReadChunkSize));
    const auto *bytes = reinterpret_cast<const unsigned char *>(cBuf);
    uint64_t offset = 0;
    bool found = false;
    if (file.HasHead()) {
        offset = file.HeadSize();
        found = feed(bytes, file.HeadSize());
    }
    file.ReleaseHead();
    bool advised = false;
    while (!found) {
        // The file is read to the size it had when opened, or to a read that
        // delivers nothing for files whose size says nothing.
        if (info.size != 0 && offset >= info.size)
            break;
        if (!advised && info.size > want) {
            file.File().AdviseSequential();
            advised = true;
        }
        uint32_t delivered = 0;
        if (const uint32_t rc = file.File().ReadAt(offset, cBuf, want, &delivered); rc != 0)
            return rc;
        if (delivered == 0)
            break;
        offset += delivered;
        found = feed(bytes, delivered);
    }
    // The file was read to its end: the side search has seen every byte,
    // whether or not the signature search accepts a text at the end.
    const bool wholeFile = !found;
    if (wholeFile) {
        found = scanner.Finish();
        if (signatureMode)
            sideScanner.Finish();
    }
    if (!signatureMode) {
        std::memcpy(cVersionBuf, verStamp, kVersionBufSize);
        KeepVerStampAnswer(info, scanStart, found);
    } else if (wholeFile) {
        KeepVerStampAnswer(info, scanStart, sideScanner.Found());
    }
    *pfFound = found ? 1u : 0u;
    return FILEVER_OK;
}

uint32_t SearchFileContent(const char *pszFileName, uint32_t *pfFound, uint32_t ulSearchMode,
                           std::size_t chunkSize) {
    *pfFound = 0;
    cVersionBuf[0] = '\0';
    LookupFile file;
    if (file.Open(pszFileName) != 0)
        return FILEVER_ERROR_BAD_PATH;
    return ScanLookupFile(file, pfFound, ulSearchMode, chunkSize);
}

uint32_t SearchFileForVersionString(LookupFile &file, uint32_t *pfFound, uint32_t ulSearchMode) {
    return ScanLookupFile(file, pfFound, ulSearchMode, kReadChunkSize);
}
