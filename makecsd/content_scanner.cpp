// The file content scanner's core: the rules of the texts it accepts and
// the scan over bytes fed in chunks (byte_pipeline.cpp feeds it every
// lookup's bytes).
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
// of the scan; later candidates see that NUL when they copy.
//
// A "VerStamp:" text is accepted at the first "VerStamp:" in the file and
// runs to the next NUL, cut to 4095 bytes.
//
// The first acceptable candidate in file order wins. The three tests above
// depend on the file's bytes alone (a NUL made from a CR or LF is still one
// of the bytes that end a line), so whole blocks of candidates are judged at
// once with bit masks; only a candidate that passes them all is looked at
// byte by byte, to copy its text. The one thing the turned NULs change is
// where a text ends, and only when a CR or LF lies inside the vendor: that
// needs the first candidate of the line, which the scanner remembers.
//
// Candidates that the bytes at hand cannot decide are kept in a small window
// until the next chunk arrives. The unbounded part, the closing search, is
// remembered as positions instead.
#include "content_scanner.h"

#include "block_masks.h"
#include "scan_kernels.h"

#include <algorithm>
#include <cstring>

using namespace block_masks;
using namespace scan_kernels;

namespace {

// An accepted text as the library hands it on: the bytes, then zeros to the
// end of the 4096, so that byte 4095 is always zero.
void StoreText(char *dest, const unsigned char *text, std::size_t length) {
    std::memcpy(dest, text, length);
    std::memset(dest + length, 0, kVersionBufSize - length);
}

}  // namespace

// ---- The core --------------------------------------------------------------

ContentScanner::ContentScanner(uint32_t searchMode, char *result, char *verStampResult)
    : signatureMode_(searchMode == kSearchSignature),
      result_(result),
      verStampResult_(signatureMode_ ? verStampResult : nullptr),
      lookahead_(signatureMode_ ? kSignatureLookahead : kVerStampLookahead) {}

uint64_t ContentScanner::View::SearchEnd(uint64_t limit) const {
    return std::min(limit, End() + (eof ? 1 : 0));
}

ContentScanner::Hit ContentScanner::Find(NextOf &cache, Finder finder, const View &view, uint64_t pos,
                                         uint64_t limit) {
    const bool reusable = cache.valid && cache.from <= pos &&
                          (cache.found ? pos <= cache.at : pos <= cache.scanned);
    if (!reusable)
        cache = NextOf{true, pos, pos, false, 0};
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

bool ContentScanner::HasTerminator(const View &view, uint64_t from, uint64_t to) {
    return from < to && FindFirstOf<TerminatorClass>(view.At(from), view.At(to)) != view.At(to);
}

bool ContentScanner::ScanView(const View &view) {
    // A waiting candidate is decided by its closing, which the new bytes may
    // hold. The file's end without one fails it.
    if (waiting_) {
        ExtendClosing(view);
        if (closing_.found || view.eof) {
            waiting_ = false;
            const std::size_t sharing = sharing_;
            sharing_ = 0;
            if (closing_.found && closing_.pass) {
                std::memcpy(result_, held_, kTextSize);
                if (Accept(heldPosition_, heldLength_) || AcceptSharing(sharing))
                    return true;
            }
        }
    }

    // Candidates before judgeEnd have every byte that decides them at hand.
    const uint64_t end = view.End();
    const uint64_t judgeEnd = view.eof ? end : end >= lookahead_ ? end - lookahead_ + 1 : 0;
    const Kernels &kernels = *ActiveKernels();
    const uint64_t start = std::max(next_, view.base);
    uint64_t p = start;
    bool haveBehind = false;
    BlockMasks block{}, behind{};
    bool dense = false;  // the last block held candidates: the next one likely does too
    // The markers' first two bytes.
    const unsigned char at = signatureMarks_.chars[0], hash = signatureMarks_.chars[1];
    const unsigned char vee = verStampMarker_.chars[0], ee = verStampMarker_.chars[1];
    while (p < judgeEnd) {
        if (signatureMode_ && !sideOnly_ && lineFirst_ != kNone && p >= quietFrom_ && p < quietEnd_) {
            // Signature candidates that the line ends show to fail, in a
            // stretch without a line end behind the line's first candidate:
            // judging them would change nothing. Only the side look's
            // candidates are looked for there.
            const uint64_t quietEnd = std::min(quietEnd_, judgeEnd);
            const Markers verStamps{{vee, vee}, {ee, ee}};
            uint64_t hit = quietEnd;
            if (SideLookOn())
                hit = std::min(hit, view.PosOf(kernels.skip(view.At(p), view.At(quietEnd), verStamps)));
            if (hit != p) {
                haveBehind = false;
                dense = false;
                p = hit;
                continue;
            }
        }
        Markers markers{{at, at}, {hash, hash}};
        if (!signatureMode_ || sideOnly_)
            markers = Markers{{vee, vee}, {ee, ee}};
        else if (SideLookOn())
            markers = Markers{{at, vee}, {hash, ee}};
        const uint64_t hit = dense ? p : view.PosOf(kernels.skip(view.At(p), view.At(judgeEnd), markers));
        if (hit != p) {
            // Blocks without a candidate; only a line's end matters in them.
            haveBehind = false;
            if (lineFirst_ != kNone && HasTerminator(view, p, std::min(hit, judgeEnd)))
                lineFirst_ = kNone;
            p = hit;
            if (p >= judgeEnd)
                break;
        }
        if (haveBehind)
            block = behind;
        else
            kernels.classes(view.At(p), block);
        kernels.classes(view.At(p + 64), behind);
        haveBehind = true;
        if (JudgeBlock(view, p, std::min(p + 64, judgeEnd), block, behind, dense))
            return true;
        p += 64;
    }
    const uint64_t decided = std::max(start, judgeEnd);
    next_ = FirstUndecided(view, decided);
    if (lineFirst_ != kNone && HasTerminator(view, decided, next_))
        lineFirst_ = kNone;
    return false;
}

// The candidates of the block [base, base + 64) before limit, all at once.
// Bit k of a block mask stands for the byte at base + 63 - k; `behind` holds
// the classes of the 64 bytes after the block.
inline bool ContentScanner::JudgeBlock(const View &view, uint64_t base, uint64_t limit, const BlockMasks &cur,
                                       const BlockMasks &behind, bool &hadCandidates) {
    const uint64_t valid = ~uint64_t{0} << static_cast<unsigned>(base + 64 - limit);
    // Every text needs a ':' within the two blocks: a signature among its
    // first 40 bytes, a "VerStamp:" text as its ninth. Without one, no
    // candidate of the block passes, and only its line ends matter.
    if ((cur.colon | behind.colon) == 0) {
        hadCandidates = ((cur.at | cur.vee) & valid) != 0;
        if (signatureMode_ && (cur.terminator & valid) != 0)
            lineFirst_ = kNone;
        return sideOnly_ && !SideLookOn();
    }
    const Bits128 colon = Pair(cur.colon, behind.colon);
    hadCandidates = false;

    // "VerStamp:": 'V', then 'e', and ':' eight bytes after the 'V'.
    if (!signatureMode_ || SideLookOn()) {
        const Bits128 pairs = Pair(cur.vee, behind.vee) & Before(Pair(cur.ee, behind.ee), 1);
        hadCandidates = (pairs.hi & valid) != 0;
        const uint64_t starts = (pairs & Before(colon, 8)).hi & valid;
        if (starts != 0 && JudgeVerStamps(view, base, starts))
            return true;
        if (!signatureMode_)
            return false;
    }
    // Finishing the side look alone: no signature is judged, and the side
    // look done ends it.
    if (sideOnly_)
        return !SideLookOn();

    const Bits128 at = Pair(cur.at, behind.at);
    const Bits128 hash = Pair(cur.hash, behind.hash);
    const Bits128 high = Pair(cur.high, behind.high);
    const uint64_t terminators = cur.terminator & valid;
    const uint64_t candidates = (at & Before(hash, 1)).hi & valid;
    hadCandidates = hadCandidates || candidates != 0;
    if (candidates == 0) {
        if (terminators != 0)
            lineFirst_ = kNone;
        return false;
    }

    // Vendor: the first ':' or byte of 0x80 or more from the third byte on is
    // a ':'. The bound of 40 bytes is left to JudgeSignature and FollowSegment.
    const uint64_t vendorEnds = Before(NearestIsGood(colon, ~high, 0), 2).hi;
    const Bits128 stops = colon | high;

    // A closing passes only where a '#' follows the ':' or no '@' lies two
    // bytes behind it. A candidate that JudgeSignature would not reject at
    // once has its ':' among the block's bytes and the 39 behind it; when no
    // ':' there can pass, no candidate does, and only the lines are followed.
    const Bits128 mayClose = colon & (Before(hash, 1) | ~Before(at, 2));
    constexpr uint64_t kVendorColons = ~((uint64_t{1} << (64 - (kVendorReach - 1))) - 1);
    if ((mayClose.hi | (mayClose.lo & kVendorColons)) == 0) {
        FollowSegment(base, terminators, candidates & vendorEnds, stops);
        return false;
    }
    return JudgeClosings(view, base, valid, cur, behind, candidates, vendorEnds);
}

// The candidates of a block (those with a ':' that may close) further: their
// closings, then their lengths, then byte by byte the few that pass them.
bool ContentScanner::JudgeClosings(const View &view, uint64_t base, uint64_t valid, const BlockMasks &cur,
                                   const BlockMasks &behind, uint64_t candidates, uint64_t vendorEnds) {
    const Bits128 colon = Pair(cur.colon, behind.colon);
    const Bits128 at = Pair(cur.at, behind.at);
    const Bits128 hash = Pair(cur.hash, behind.hash);
    const Bits128 stops = colon | Pair(cur.high, behind.high);
    const uint64_t terminators = cur.terminator & valid;

    // Closing: for a ':' at c, the first '#' from c + 1 on comes before the
    // first '@' from c + 2 on. Which of the two comes first behind the two
    // blocks is asked only when no '#' or '@' lies in their last 23 bytes,
    // the bytes that the closings of the block's candidates cannot skip.
    const Bits128 events = at | hash;
    uint64_t carry = 0;
    if ((events.lo & ((uint64_t{1} << 23) - 1)) == 0) {
        const Hit ahead = Find(closingAhead_, FindFirstOf<ClosingClass>, view, base + 128, view.SearchEnd(kNone));
        if (ahead.found)
            carry = view.Byte(ahead.pos) == '#';
        else
            carry = view.eof ? 0 : 1;  // unknown yet: let JudgeSignature decide
    }
    const Bits128 nextIsHash = NearestIsGood(hash, ~at, carry);
    const Bits128 closes = colon & (Before(hash, 1) | Before(nextIsHash, 2));
    uint64_t survivors = candidates & Before(NearestIsGood(closes, ~stops | closes, 0), 2).hi;
    if (waiting_)
        survivors &= WaitingWith(base);  // the rest come after the waiting candidate
    survivors &= AtOrAfter(base, resumeAt_);
    if (survivors != 0)
        survivors &= LengthMask(view, base, cur, behind, survivors);

    const uint64_t eligible = candidates & vendorEnds;
    uint64_t rest = valid;
    while (survivors != 0) {
        const int k = HighestBit(survivors);
        const uint64_t upTo = rest & (~uint64_t{0} << k);  // the bytes up to the survivor
        FollowSegment(base, terminators & upTo, eligible & upTo, stops);
        rest &= ~upTo;
        survivors &= ~upTo;
        if (JudgeSignature(view, base + 63 - static_cast<unsigned>(k)))
            return true;
        if (sideOnly_)
            return !SideLookOn();  // the sink ended the signatures there
        if (waiting_)
            survivors &= WaitingWith(base);
        survivors &= AtOrAfter(base, resumeAt_);
    }
    FollowSegment(base, terminators & rest, eligible & rest, stops);
    return false;
}

// The candidates of the block whose first NUL, CR or LF lies at most 4096
// bytes behind them, among those asked for.
uint64_t ContentScanner::LengthMask(const View &view, uint64_t base, const BlockMasks &cur,
                                    const BlockMasks &behind, uint64_t wanted) {
    if (behind.terminator != 0)
        return ~uint64_t{0};
    const uint64_t within = cur.terminator != 0 ? ~uint64_t{0} << LowestBit(cur.terminator) : 0;
    if ((wanted & ~within) == 0)
        return within;
    // Searched to the view's end, so that the blocks that follow find the
    // answer remembered.
    const Hit t = Find(terminatorAhead_, FindFirstOf<TerminatorClass>, view, base + 128, view.SearchEnd(kNone));
    if (within == 0 && t.pos > base + kTextSize) {
        // No line end from base to t.pos, the first one or one not yet read:
        // every candidate before t.pos - 4096 fails.
        quietFrom_ = base;
        quietEnd_ = t.pos - kTextSize;
    }
    if (!t.found || t.pos >= base + 64 + kTextSize)
        return within;
    const uint64_t reach = base + 63 + kTextSize - t.pos;  // bits 0 to reach lie 4096 bytes or less before it
    return within | (reach >= 63 ? ~uint64_t{0} : (uint64_t{2} << reach) - 1);
}

// Follows the lines through a stretch of the block: `terminators` and
// `eligible` (candidates whose vendor passes if it ends within its 40 bytes)
// within it; `stops` are the ':' and bytes of 0x80 or more of the block and
// the one behind it.
void ContentScanner::FollowSegment(uint64_t base, uint64_t terminators, uint64_t eligible, const Bits128 &stops) {
    if (terminators != 0) {
        eligible &= (uint64_t{1} << LowestBit(terminators)) - 1;  // behind the stretch's last line end
        lineFirst_ = kNone;
    } else if (lineFirst_ != kNone) {
        return;
    }
    while (eligible != 0) {
        const int k = HighestBit(eligible);
        // The nearest stop from the candidate's third byte is its ':'; the
        // vendor passes when that is one of its bytes 3 to 40 (VendorColon).
        // Bit r of `stops` stands for the byte 127 - r of the two blocks:
        // the candidate's byte 40 for bit 25 + k, its byte 3 for bit 62 + k.
        if (AnyIn(stops, static_cast<unsigned>(k) + 65 - kVendorReach, kVendorReach - 2)) {
            lineFirst_ = base + 63 - static_cast<unsigned>(k);
            return;
        }
        eligible &= ~(uint64_t{1} << k);
    }
}

bool ContentScanner::JudgeVerStamps(const View &view, uint64_t base, uint64_t candidates) {
    if (!signatureMode_)
        candidates &= AtOrAfter(base, resumeAt_);
    while (candidates != 0) {
        const int k = HighestBit(candidates);
        candidates &= ~(uint64_t{1} << k);
        const uint64_t p = base + 63 - static_cast<unsigned>(k);
        // The view holds 9 bytes from p, or zeros behind the file's end.
        if (std::memcmp(view.At(p), verStampMarker_.chars, marker_text::kVerStampSize) != 0)
            continue;
        const uint64_t stop = std::min(view.End(), p + kTextSize - 1);
        const auto length = static_cast<std::size_t>(FindNul(view.At(p), view.At(stop)) - view.At(p));
        if (signatureMode_) {
            if (p < sideResumeAt_)
                continue;  // inside the side look's last text
            StoreText(verStampResult_, view.At(p), length);
            if (!verStampFound_) {
                verStampFound_ = true;
                verStampPosition_ = p;
            }
            if (sideSink_ == nullptr)
                return false;
            sideResumeAt_ = p + length;
            if (!sideSink_(sideUser_, p, verStampResult_, length)) {
                sideDone_ = true;
                return sideOnly_;
            }
            continue;
        }
        StoreText(result_, view.At(p), length);
        if (Accept(p, length))
            return true;
        candidates &= AtOrAfter(base, resumeAt_);
    }
    return false;
}

// The ':' that ends the vendor of the candidate at p: the first ':' or byte
// of 0x80 or more among its bytes 3 to 40, and a ':'. kNone when there is none.
uint64_t ContentScanner::VendorColon(const View &view, uint64_t p) {
    const uint64_t end = std::min(p + kVendorReach, view.End());
    for (uint64_t v = p + 2; v < end; ++v) {
        const unsigned char c = *view.At(v);
        if (c == ':')
            return v;
        if (c >= 0x80)
            return kNone;
    }
    return kNone;
}

// A candidate that the block masks let through: checks it byte by byte and
// copies its text.
bool ContentScanner::JudgeSignature(const View &view, uint64_t p) {
    const uint64_t colon = VendorColon(view, p);
    if (colon == kNone)
        return false;

    // Closing. Candidates share the search while its start stays inside the
    // stretch already searched.
    const uint64_t from = colon + 1;
    const bool reusable = closing_.valid && closing_.from <= from &&
                          (closing_.found ? from <= closing_.at : from < closing_.scanned);
    if (!reusable)
        closing_ = ClosingSearch{true, from, from, false, 0, false};
    ExtendClosing(view);
    if (closing_.found && !closing_.pass)
        return false;

    const uint64_t limit = view.SearchEnd(p + kTextSize + 1);
    const uint64_t terminator = view.PosOf(FindFirstOf<TerminatorClass>(view.At(p), view.At(limit)));
    if (terminator == limit)
        return false;
    if (closing_.found)
        return Accept(p, CopySignature(view, p, colon, terminator, result_));
    if (view.eof)
        return false;  // no closing before the end of the file
    if (waiting_) {
        // A candidate of an enumeration that waits with the held one. The
        // result buffer is free between two texts of an enumeration.
        const std::size_t length = CopySignature(view, p, colon, terminator, result_);
        if (sharing_ < kMaxSharing) {
            std::memcpy(sharedText_ + (p - heldPosition_), result_, length);
            sharingAt_[sharing_++] = {p, length};
        }
        return false;
    }
    waiting_ = true;
    heldPosition_ = p;
    heldColon_ = colon;
    heldLength_ = CopySignature(view, p, colon, terminator, held_);
    return false;
}

// In an enumeration the candidates between a waiting candidate and its
// vendor's ':' have that ':' too, and so its closing: they wait with it (the
// rest can have no closing before it: an '@' would end its closing search).
// A scan needs none of them, as the waiting candidate comes first.
uint64_t ContentScanner::WaitingWith(uint64_t base) const {
    return sink_ != nullptr ? ~AtOrAfter(base, heldColon_) : 0;
}

// The candidates that waited with an accepted one, each handed on unless it
// begins inside the texts before it. True when the scan ends.
bool ContentScanner::AcceptSharing(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Sharing &s = sharingAt_[i];
        if (s.position < resumeAt_)
            continue;
        StoreText(result_, sharedText_ + (s.position - heldPosition_), s.length);
        if (Accept(s.position, s.length))
            return true;
    }
    return false;
}

// A text of the search's kind is in result_: the scan ends with it, or an
// enumeration hands it on and goes on behind it. True when the scan ends.
bool ContentScanner::Accept(uint64_t position, std::size_t length) {
    if (sideOnly_)
        return false;  // the signatures are done with; the side look goes on
    if (sink_ != nullptr) {
        resumeAt_ = position + length;
        if (sink_(sinkUser_, position, result_, length))
            return false;
        sinkEnded_ = true;
        if (lookOn_ && SideLookOn()) {
            sideOnly_ = true;
            waiting_ = false;
            sharing_ = 0;
            return false;
        }
    }
    found_ = true;
    return true;
}

// The text runs from the '@' to the first CR, LF or NUL after the ':', or to
// an earlier NUL, cut to 4095 bytes. `terminator` is the first NUL, CR or LF
// after the '@'. A CR or LF inside the vendor ends the text when it counts as
// a NUL: when the first NUL lies more than 4096 bytes behind the line's first
// candidate with a good vendor, which turned it into one.
std::size_t ContentScanner::CopySignature(const View &view, uint64_t p, uint64_t colon, uint64_t terminator,
                                          char *dest) const {
    const uint64_t cut = p + kTextSize - 1;
    uint64_t textEnd = terminator;
    if (terminator < colon && view.Byte(terminator) != 0) {
        const uint64_t first = std::min(lineFirst_, p);
        const uint64_t nulLimit = view.SearchEnd(first + kTextSize + 1);
        const uint64_t nul = nulLimit <= p ? nulLimit : view.PosOf(FindNul(view.At(p), view.At(nulLimit)));
        if (nul < nulLimit) {  // a NUL near enough: the line end was not turned
            const uint64_t limit = view.SearchEnd(cut);
            const uint64_t lineEnd = view.PosOf(FindFirstOf<TerminatorClass>(view.At(colon + 1), view.At(limit)));
            textEnd = std::min(nul, lineEnd);
        }
    }
    const uint64_t stop = std::min({textEnd, cut, view.End()});
    const auto length = static_cast<std::size_t>(stop - p);
    StoreText(dest, view.At(p), length);
    return length;
}

// The first position at or after `from` that may start a candidate the
// view cannot decide: a marker's two bytes, or its first byte as the last.
uint64_t ContentScanner::FirstUndecided(const View &view, uint64_t from) const {
    const uint64_t end = view.End();
    if (from >= end)
        return end;
    uint64_t first = end;
    const auto look = [&](unsigned char a, unsigned char b) {
        first = std::min(first, view.PosOf(FindPair(view.At(from), view.At(end), a, b)));
        if (view.Byte(end - 1) == a)
            first = std::min(first, end - 1);
    };
    if (signatureMode_ && !sideOnly_)
        look('@', '#');
    if (!signatureMode_ || SideLookOn())
        look('V', 'e');
    return first;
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
    std::memset(window_ + tailLen_, 0, kPadding);
    return FinishView(View{window_, tailBase_, tailLen_, true});
}

bool ContentScanner::FeedLast(unsigned char *data, std::size_t size, std::size_t room) {
    if (found_ || finished_)
        return found_;
    // With bytes held back from the chunk before, or no room for the zeros,
    // the bytes go the usual way.
    if (tailLen_ != 0 || size == 0 || room < size + kPadding)
        return Feed(data, size) || Finish();
    const uint64_t base = fed_;
    fed_ += size;
    finished_ = true;
    std::memset(data + size, 0, kPadding);
    return FinishView(View{data, base, size, true});
}

bool ContentScanner::FinishView(const View &tail) {
    if (!ScanView(tail))
        return false;
    // A signature accepted at the end of the file (or one with which the
    // sink ended an enumeration there) may leave "VerStamp:" candidates
    // behind it unjudged; the file is whole, so the side look goes on to its
    // end.
    if (SideLookOn()) {
        sideOnly_ = true;
        waiting_ = false;
        ScanView(tail);
    }
    return true;
}
