// The rule of which version text answers for a file or a stream, written
// once for every lookup of the library: the classic lookups'
// "first text of the cascade" and the answer lookups' "best text that
// parses". Both rank the texts the same way; they differ in whether a text
// must parse to count.
#ifndef FILEVER_ANSWER_RULE_H
#define FILEVER_ANSWER_RULE_H

#include "filever.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

// A module description is taken as the signature when it begins with a digit
// or with "@#"; any other description is kept as the last resort, behind
// every other source.
inline bool LooksLikeSignature(const char *text) {
    return (text[0] >= '0' && text[0] <= '9') || (text[0] == '@' && text[1] == '#');
}

// Where a text stands in the choice of an answer, the best first. Of two
// texts of one rank the one with the lower offset is the better, and every
// enumeration hands those over in that order.
enum class AnswerRank : int {
    kHeaderSignature,  // a module description that looks like a signature
    kEnhVersion,
    kBytes,
    kVersion,
    kHeaderText,  // a description that is no signature: the classic last resort
    kVerStamp,    // counts for the answer lookups only
    kDescription, // a description in prose that does not parse: their last resort
    kNone,        // no text can come any more
};

// The best rank a text of the source can come to, before it is parsed.
AnswerRank LeastRank(uint32_t source, const char *text);

// A text that begins with "@#" and parsed into `parsed` is plausible as a
// version signature when its vendor, as parsed, is one or more printable
// ASCII characters (0x20 to 0x7E) without "@#" and stands right behind the
// "@#", and a ':' and a digit (the revision's first) follow it. Random,
// compressed and program bytes hold many texts that parse only by chance;
// these rarely have that form. Any other text (a bare number, a "VerStamp:"
// text, a description) is judged by its parse alone.
bool IsPlausible(const char *text, const FILEVERINFO &parsed);

// Which texts that parse the answer lookups may take as their answer.
enum class Plausibility {
    kPlausibleOnly,  // a signature must be plausible; any other is FILEVER_KIND_UNLIKELY
    kLoose,          // every text that parses, as a signature
};

// Parses one text of a source into *a, with its kind, and gives its rank:
// a module description in prose that does not parse is a description (code
// 0, the last resort); a signature that parses but is not plausible is
// unlikely (kPlausibleOnly), and never an answer; any other text ranks as
// its source does.
AnswerRank JudgeText(uint32_t source, uint64_t offset, const char *text, std::size_t length, FILEVERANSWER &a,
                     Plausibility plausibility);

// The plausibility that a context's answer rule asks for
// (FileVerSetAnswerRule).
struct ContextState;
Plausibility PlausibilityOf(const ContextState &context);

// The order in which a lookup hands the texts to the rule.
enum class TextOrder {
    // A file: source by source, in the cascade's order, the texts of one
    // source in the order of their offsets.
    kCascade,
    // A stream's single pass: the "@#" and "VerStamp:" texts interleaved as
    // the pass finds them, and the header's description whenever the pass
    // has read it.
    kSinglePass,
};

// Which rule decides.
enum class RuleKind {
    kClassic,  // the first text of the cascade, whether it parses or not
    kBest,     // the best text that parses, else the best that does not
};

// The rule, decided as the texts come. Take says when no text still to come
// can change the answer, so that the lookup reads no further.
class AnswerRule final : public TextSink {
public:
    AnswerRule(RuleKind kind, TextOrder order, Plausibility plausibility = Plausibility::kPlausibleOnly)
        : kind_(kind), order_(order), plausibility_(plausibility) {}

    // One text of the lookup; false once the answer is decided.
    bool Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) override;

    // No text comes from the sources before `source` any more; false once
    // the answer is decided. kCascade: the lookup is about to ask that
    // source. kSinglePass: any source but the header says that the header's
    // description is decided (handed over, or none).
    bool Reached(uint32_t source) override;

    // A source could not be read: the classic rule answers with the code
    // of the last source asked when nothing is found, the best rule with the
    // first failure.
    void NoteCode(uint32_t source, uint32_t code) override;
    // No text of the source's rank is held yet, or a better one (the
    // classic rule wants no "VerStamp:" text).
    bool Wants(uint32_t source) const override;
    // The classic rule's text from the bytes does not parse: the caller is
    // told so and will likely look for a "VerStamp:" text next.
    bool WantsFirstVerStamp() const override;

    bool Decided() const { return Holds(BestToCome()); }
    // The answer chosen so far is of the rank or better: no text of a worse
    // rank can change it.
    bool Holds(AnswerRank rank) const { return chosen_.has && chosen_.rank <= rank; }
    // Code() comes with a text: the answer, or (kBest, when no source
    // failed) the best that does not parse.
    bool HasText() const;

    // The answer once the texts have come. kClassic: 0 with a text (its
    // parse is the caller's), else the code of the cascade. kBest: 0 with a
    // text that parses (or a description in prose); else the first failure
    // of a source, which might have held a better text; else
    // FILEVER_ERROR_NOT_FOUND with the best unlikely text, when there is
    // one; else the code of the best text's parse (4 or 5); else
    // FILEVER_ERROR_NOT_FOUND.
    uint32_t Code() const;
    // The chosen text with its source, offset, kind and parse; meaningful
    // when HasText().
    const FILEVERANSWER &Answer() const;

private:
    struct Candidate {
        bool has = false;
        AnswerRank rank = AnswerRank::kNone;
        FILEVERANSWER answer;  // written whole before it is read
    };

    AnswerRank BestToCome() const;

    const RuleKind kind_;
    const TextOrder order_;
    const Plausibility plausibility_;
    AnswerRank nextRank_ = AnswerRank::kHeaderSignature;  // kCascade: the best rank still to come
    bool headerSeen_ = false;                             // kSinglePass: the description has come
    Candidate chosen_;
    Candidate unparsable_;  // kBest: the best text that does not parse
    Candidate unlikely_;    // kBest: the best text that parses but is not plausible
    uint32_t lastCode_ = FILEVER_OK;
    uint32_t firstFailure_ = FILEVER_OK;
};

#endif  // FILEVER_ANSWER_RULE_H
