/*
 * Turns the texts of one pass into up to four separate answers, each with its own stopping point.
 * Plan tells the pass which kinds of text to look for, Take offers each text to the answers that
 * use it, and the Wants functions report whether a further text of a kind could still change
 * anything. The code functions read the state left after the pass and weigh it against a failed
 * read.
 */
#include "pass_answers.h"

#include "caller_buffer.h"
#include "version_parsers.h"

// The callback alone settles kWantTexts: wants of 8 with a null callback becomes 0, so texts_ is
// never handed a text it has no callback for.
PassAnswers::PassAnswers(uint32_t wants, PFNFILEVERTEXT callback, void *user, Plausibility plausibility)
    : wants_(callback != nullptr ? wants | kWantTexts : wants & ~uint32_t{kWantTexts}), texts_(callback, user),
      best_(RuleKind::kBest, TextOrder::kSinglePass, plausibility) {}

PassPlan PassAnswers::Plan() const {
    PassPlan plan;
    // The "VerStamp:" lookup alone reads no header.
    plan.readsHeader = (wants_ & ~uint32_t{kWantVerStamp}) != 0;
    plan.signatures = Asks(kWantSignature | kWantAnswer | kWantTexts);
    plan.verStamps = Asks(kWantVerStamp | kWantAnswer | kWantTexts);
    plan.keepsFirstVerStamp = Asks(kWantVerStamp);
    return plan;
}

// A text of the bytes can still change the answers that hold none of their
// rank or better.
bool PassAnswers::WantsSignatures() const {
    return (Asks(kWantTexts) && !texts_.Stopped()) ||
           (Asks(kWantSignature) && !classic_.Holds(AnswerRank::kBytes)) ||
           (Asks(kWantAnswer) && !best_.Holds(AnswerRank::kBytes));
}

// The classic answer has no part here, since Take gives it no "VerStamp:" text.
bool PassAnswers::WantsVerStamps() const {
    return (Asks(kWantTexts) && !texts_.Stopped()) || (Asks(kWantVerStamp) && !verStampFound_) ||
           (Asks(kWantAnswer) && !best_.Holds(AnswerRank::kVerStamp));
}

bool PassAnswers::Wants(uint32_t source) const {
    return source == FILEVER_SOURCE_VERSTAMP ? WantsVerStamps() : WantsSignatures();
}

bool PassAnswers::Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) {
    if (Asks(kWantTexts) && !texts_.Stopped())
        texts_.Take(source, offset, text, length);
    if (Asks(kWantSignature) && source != FILEVER_SOURCE_VERSTAMP)
        classic_.Take(source, offset, text, length);
    if (Asks(kWantAnswer) && !best_.Decided())
        best_.Take(source, offset, text, length);
    // Set before Wants is asked: when only kWantVerStamp is wanted, the first such text already
    // makes the return value false.
    verStampFound_ = verStampFound_ || source == FILEVER_SOURCE_VERSTAMP;
    return Wants(source);
}

// The rules of the single pass wait for the header until it is decided.
bool PassAnswers::Reached(uint32_t source) {
    classic_.Reached(source);
    best_.Reached(source);
    return true;
}

uint32_t PassAnswers::SignatureCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const {
    // A failed read counts only while the rule is undecided; a signature settled before it still
    // stands.
    if (!classic_.Decided() && failure != FILEVER_OK)
        return failure;
    if (!classic_.HasText())
        return FILEVER_ERROR_NOT_FOUND;
    const uint32_t code = CopyToCallerBuffer(classic_.Answer().szText, pszBuffer, pcbBuffer);
    // The parse check comes after the copy, so the buffer holds the text even when the check
    // returns an error.
    return code == FILEVER_OK ? CheckParses(pszBuffer) : code;
}

uint32_t PassAnswers::VerStampCode(const BytePipeline &pass, uint32_t failure, char *pszBuffer,
                                   uint32_t *pcbBuffer) const {
    // The text is the pass's own copy, kept because Plan set keepsFirstVerStamp; verStampFound_
    // records only that one came.
    return AnswerOfVerStampScan(pass.FirstVerStampFound(), failure, pass.FirstVerStamp(), pszBuffer, pcbBuffer);
}

uint32_t PassAnswers::AnswerCode(uint32_t failure, FILEVERANSWER *pAnswer) const {
    if (pAnswer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    const uint32_t code = best_.Code();
    // The failure replaces only an unsuccessful code, and then *pAnswer stays untouched.
    if (failure != FILEVER_OK && code != FILEVER_OK)
        return failure;
    // Without a failed read, a held text is handed over even if the code is not FILEVER_OK.
    if (best_.HasText())
        *pAnswer = best_.Answer();
    return code;
}

uint32_t PassAnswers::TextsCode(uint32_t failure) const {
    // Once the callback has stopped the texts, its outcome outranks a failed read.
    return failure != FILEVER_OK && !texts_.Stopped() ? failure : texts_.Code();
}
