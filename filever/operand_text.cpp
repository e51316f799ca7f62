/*
 * Resolves an operand to a version text by one of two paths, a parse of the operand itself or a
 * signature lookup in the file it names; either way an Outcome picks the message and the exit
 * status.
 */
#include "operand_text.h"

#include "field_text.h"
#include "library_answers.h"
#include "marker_text.h"
#include "output.h"

bool NamesFile(const std::string &operand) {
    return operand.size() >= 1 && operand[0] == '@' && !operand.starts_with(marker_text::SignatureMarks().View());
}

std::optional<std::string> TextOf(const std::string &operand, int &status) {
    if (!NamesFile(operand)) {
        FILEVERINFO record;
        // The parse only checks the text: the record is dropped and the operand returned
        // unchanged.
        const uint32_t code = FileVerParseVersionString(operand.c_str(), FILEVER_INFO_LEVEL, &record);
        const Outcome outcome = ParseOutcome(code);
        if (outcome == Outcome::kFound)
            return operand;
        ReportError(FieldText(operand) + ": " + ReasonFor(outcome, code, operand, kNoSignature));
        status = WorseStatus(status, StatusFor(outcome));
        return std::nullopt;
    }
    const std::string path = operand.substr(1);
    const TextLookup lookup = LookUpSignature(MainContext(), path);
    const Outcome outcome = LookupOutcome(lookup.code, lookup.textFound);
    if (outcome == Outcome::kFound)
        return lookup.text;
    ReportError(FieldText(path) + ": " + ReasonFor(outcome, lookup.code, path, kNoSignature));
    // The larger status stays, so a 3 left by an earlier operand outlasts a 1 from this one.
    status = WorseStatus(status, StatusFor(outcome));
    return std::nullopt;
}
