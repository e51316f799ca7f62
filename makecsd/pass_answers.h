// The answers a stream lookup asks its pass for (byte_pipeline.h), decided
// together as the texts come: the version signature as the classic lookups
// find it, the first "VerStamp:" text, the best text that parses, and every
// text for the caller's callback. They are the pass's sink; each answer is
// given in the codes of its public operation.
#ifndef FILEVER_PASS_ANSWERS_H
#define FILEVER_PASS_ANSWERS_H

#include "answer_rule.h"
#include "byte_pipeline.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

// What a stream lookup is asked for; its pass reads no further once all of
// it is decided.
enum PassWants : uint32_t {
    kWantSignature = FILEVER_FEED_SIGNATURE,  // the version signature, as the classic lookups find it
    kWantVerStamp = FILEVER_FEED_VERSTAMP,    // the first "VerStamp:" text
    kWantAnswer = FILEVER_FEED_ANSWER,        // the answer, the best text that parses
    kWantTexts = 8,                           // every text, handed to the caller's callback
};

class PassAnswers final : public TextSink {
public:
    // The texts go to callback (with user) too, when it is not null; the
    // answer takes the texts that plausibility allows.
    PassAnswers(uint32_t wants, PFNFILEVERTEXT callback, void *user, Plausibility plausibility);

    bool Asks(uint32_t what) const { return (wants_ & what) != 0; }
    // The pass that decides these answers: the header read among the bytes,
    // the kinds of text the answers want, and the first "VerStamp:" text
    // kept when that is asked for.
    PassPlan Plan() const;

    bool Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) override;
    bool Reached(uint32_t source) override;
    void NoteCode(uint32_t, uint32_t) override {}
    bool Wants(uint32_t source) const override;

    // The answers, once the pass is done; `failure` is the code of a read of
    // the caller's that failed before (0 when none did).
    uint32_t SignatureCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const;
    uint32_t VerStampCode(const BytePipeline &pass, uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const;
    uint32_t AnswerCode(uint32_t failure, FILEVERANSWER *pAnswer) const;
    uint32_t TextsCode(uint32_t failure) const;

private:
    bool WantsSignatures() const;
    bool WantsVerStamps() const;

    const uint32_t wants_;
    CallbackSink texts_;  // the caller's callback, when kWantTexts
    AnswerRule classic_{RuleKind::kClassic, TextOrder::kSinglePass};
    AnswerRule best_;
    bool verStampFound_ = false;
};

#endif  // FILEVER_PASS_ANSWERS_H
