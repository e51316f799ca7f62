// The answer rule: the classic first text of the cascade, and the best text
// that parses.
#include "answer_rule.h"

#include "context.h"
#include "version_parsers.h"

#include <algorithm>
#include <cstring>

namespace {

// The rank at which a source's texts begin.
AnswerRank FirstRankOf(uint32_t source) {
    switch (source) {
    case FILEVER_SOURCE_HEADER:
        return AnswerRank::kHeaderSignature;
    case FILEVER_SOURCE_ENHVERSION:
        return AnswerRank::kEnhVersion;
    case FILEVER_SOURCE_BYTES:
        return AnswerRank::kBytes;
    case FILEVER_SOURCE_VERSION:
        return AnswerRank::kVersion;
    default:
        return AnswerRank::kVerStamp;
    }
}

void Fill(FILEVERANSWER &answer, uint32_t source, uint64_t offset, const char *text, std::size_t length) {
    const std::size_t n = std::min<std::size_t>(length, FILEVER_ANSWER_TEXT_SIZE - 1);
    answer.ulSource = source;
    answer.ullOffset = offset;
    answer.cchText = static_cast<uint32_t>(n);
    std::memcpy(answer.szText, text, n);
    answer.szText[n] = '\0';
}

}  // namespace

AnswerRank LeastRank(uint32_t source, const char *text) {
    if (source == FILEVER_SOURCE_HEADER && !LooksLikeSignature(text))
        return AnswerRank::kHeaderText;
    return FirstRankOf(source);
}

bool IsPlausible(const char *text, const FILEVERINFO &parsed) {
    if (text[0] != '@' || text[1] != '#')
        return true;
    const std::size_t length = strnlen(parsed.szVendor, sizeof parsed.szVendor);
    const char *vendor = parsed.szVendor;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(vendor[i]);
        if (c < 0x20 || c > 0x7E || (c == '@' && vendor[i + 1] == '#'))
            return false;
    }
    const char *behind = text + 2 + length;
    return length != 0 && std::memcmp(text + 2, vendor, length) == 0 && behind[0] == ':' && behind[1] >= '0' &&
           behind[1] <= '9';
}

Plausibility PlausibilityOf(const ContextState &context) {
    return context.answerRule == FILEVER_RULE_LOOSE ? Plausibility::kLoose : Plausibility::kPlausibleOnly;
}

AnswerRank JudgeText(uint32_t source, uint64_t offset, const char *text, std::size_t length, FILEVERANSWER &a,
                     Plausibility plausibility) {
    Fill(a, source, offset, text, length);
    a.ulCode = ParseVersionString(a.szText, &a.fvi);
    // Only "VerStamp:" texts parse into VerStamp records, and they always
    // parse.
    a.ulKind = (a.fvi.flFlags & FV_VERSTAMP_FORMAT) != 0 ? FILEVER_KIND_VERSTAMP : FILEVER_KIND_SIGNATURE;
    if (a.ulCode == FILEVER_OK && a.ulKind == FILEVER_KIND_SIGNATURE && plausibility == Plausibility::kPlausibleOnly &&
        !IsPlausible(a.szText, a.fvi))
        a.ulKind = FILEVER_KIND_UNLIKELY;
    if (a.ulCode != FILEVER_OK && source == FILEVER_SOURCE_HEADER && !LooksLikeSignature(a.szText)) {
        // Prose: it says what the module is, and that is an answer too.
        a.ulKind = FILEVER_KIND_DESCRIPTION;
        a.ulCode = FILEVER_OK;
        return AnswerRank::kDescription;
    }
    return LeastRank(source, a.szText);
}

// The best rank of the texts that may still come: in the cascade, those of
// the source now being read and after it (the header's description comes
// first, or not at all); in the single pass, more "@#" texts and, until it
// has come, the header's description.
AnswerRank AnswerRule::BestToCome() const {
    if (order_ == TextOrder::kSinglePass)
        return headerSeen_ ? AnswerRank::kBytes : AnswerRank::kHeaderSignature;
    return nextRank_;
}

bool AnswerRule::Reached(uint32_t source) {
    if (order_ == TextOrder::kCascade)
        nextRank_ = std::max(nextRank_, FirstRankOf(source));
    else if (source != FILEVER_SOURCE_HEADER)
        headerSeen_ = true;  // the pass is behind the header: its description is decided
    // The classic rule never takes a "VerStamp:" text: once the sources
    // before them are read, its answer is decided.
    if (kind_ == RuleKind::kClassic && nextRank_ >= AnswerRank::kVerStamp)
        return false;
    return !Decided();
}

void AnswerRule::NoteCode(uint32_t, uint32_t code) {
    lastCode_ = code;
    if (code != FILEVER_OK && firstFailure_ == FILEVER_OK)
        firstFailure_ = code;
}

bool AnswerRule::Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) {
    if (order_ == TextOrder::kCascade) {
        // The header's description comes first, or not at all; every other
        // source's texts come in the order of their offsets.
        nextRank_ = std::max(nextRank_,
                             source == FILEVER_SOURCE_HEADER ? AnswerRank::kEnhVersion : FirstRankOf(source));
    }
    headerSeen_ = headerSeen_ || source == FILEVER_SOURCE_HEADER;
    const AnswerRank least = LeastRank(source, text);
    if (kind_ == RuleKind::kClassic) {
        if (least < AnswerRank::kVerStamp && (!chosen_.has || least < chosen_.rank)) {
            Fill(chosen_.answer, source, offset, text, length);
            chosen_.rank = least;
            chosen_.has = true;
        }
        return !Decided();
    }
    // A text that cannot beat the answer is not even parsed.
    if (chosen_.has && least >= chosen_.rank)
        return !Decided();
    Candidate parsed;
    parsed.rank = JudgeText(source, offset, text, length, parsed.answer, plausibility_);
    Candidate &slot = parsed.answer.ulKind == FILEVER_KIND_UNLIKELY ? unlikely_
                      : parsed.answer.ulCode == FILEVER_OK           ? chosen_
                                                                     : unparsable_;
    if (!slot.has || parsed.rank < slot.rank) {
        slot = parsed;
        slot.has = true;
    }
    return !Decided();
}

bool AnswerRule::Wants(uint32_t source) const {
    if (kind_ == RuleKind::kClassic && source == FILEVER_SOURCE_VERSTAMP)
        return false;
    return !Holds(FirstRankOf(source));
}

bool AnswerRule::WantsFirstVerStamp() const {
    return kind_ == RuleKind::kClassic && chosen_.has && chosen_.answer.ulSource == FILEVER_SOURCE_BYTES &&
           CheckParses(chosen_.answer.szText) != FILEVER_OK;
}

uint32_t AnswerRule::Code() const {
    if (kind_ == RuleKind::kClassic) {
        if (chosen_.has)
            return FILEVER_OK;
        return lastCode_ == FILEVER_OK ? FILEVER_ERROR_NOT_FOUND : lastCode_;
    }
    if (chosen_.has)
        return FILEVER_OK;
    if (firstFailure_ != FILEVER_OK)
        return firstFailure_;
    if (unlikely_.has)
        return FILEVER_ERROR_NOT_FOUND;
    return unparsable_.has ? unparsable_.answer.ulCode : FILEVER_ERROR_NOT_FOUND;
}

const FILEVERANSWER &AnswerRule::Answer() const {
    if (chosen_.has || kind_ == RuleKind::kClassic)
        return chosen_.answer;
    return unlikely_.has ? unlikely_.answer : unparsable_.answer;
}

// A source that could not be read may have held the answer: its failure
// comes before a text that is no answer.
bool AnswerRule::HasText() const {
    return chosen_.has ||
           (kind_ == RuleKind::kBest && (unlikely_.has || unparsable_.has) && firstFailure_ == FILEVER_OK);
}

namespace {

uint32_t JudgeOneText(const FILEVERTEXT *pText, FILEVERANSWER *pAnswer, Plausibility plausibility) {
    if (pText == nullptr || pAnswer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    if (pText->pszText == nullptr)
        return FILEVER_ERROR_MALFORMED;
    JudgeText(pText->ulSource, pText->ullOffset, pText->pszText, pText->cchText, *pAnswer, plausibility);
    return pAnswer->ulCode;
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerJudgeText(const FILEVERTEXT *pText, FILEVERANSWER *pAnswer) {
    return JudgeOneText(pText, pAnswer, Plausibility::kPlausibleOnly);
}

extern "C" FILEVER_API uint32_t FileVerJudgeTextCtx(FILEVERCONTEXT *pContext, const FILEVERTEXT *pText,
                                                   FILEVERANSWER *pAnswer) {
    const ContextState *context = StateOf(pContext);
    if (context == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    return JudgeOneText(pText, pAnswer, PlausibilityOf(*context));
}

extern "C" FILEVER_API uint32_t FileVerSetAnswerRule(FILEVERCONTEXT *pContext, uint32_t ulRule) {
    ContextState *context = StateOf(pContext);
    if (context == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (ulRule != FILEVER_RULE_PLAUSIBLE && ulRule != FILEVER_RULE_LOOSE)
        return FILEVER_ERROR_INFO_LEVEL;
    if (context->enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    context->answerRule = ulRule;
    return FILEVER_OK;
}
