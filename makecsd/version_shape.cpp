// The form of a version text and where it writes its revision and that
// revision's third part (FileVerGetVersionShape), read by the rules the parsers and the order of
// releases read it by.
#include "filever.h"

#include "version_parsers.h"
#include "written_revision.h"

#include <cstdint>
#include <string_view>

// Fills the caller's structure after the last check, so a failure leaves it as it was. Offsets and
// lengths count bytes from the start of the text: "VerStamp: Net 5.20 built" gives revision offset
// 14 and length 4.
extern "C" FILEVER_API uint32_t FileVerGetVersionShape(const char *pszVersion, FILEVERSHAPE *pShape) {
    if (pShape == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    FILEVERINFO record;
    if (const uint32_t rc = FileVerParseVersionString(pszVersion, FILEVER_INFO_LEVEL, &record); rc != FILEVER_OK)
        return rc;
    const std::string_view text(pszVersion);
    uint32_t form;
    std::string_view revision;
    // A VerStamp text finds its revision by rules of its own, so this flag is tested before
    // RevisionOf is asked. Among the others, the extended flag takes precedence over a bare
    // number.
    if ((record.flFlags & FV_VERSTAMP_FORMAT) != 0) {
        form = FILEVER_FORM_VERSTAMP;
        revision = VerStampRevision(text);
    } else {
        const WrittenRevision written = RevisionOf(text);
        form = (record.flFlags & FV_EXTENDED_FORMAT) != 0 ? FILEVER_FORM_EXTENDED
               : written.bareNumber                       ? FILEVER_FORM_NUMBER
                                                          : FILEVER_FORM_SIGNATURE;
        revision = written.revision;
    }
    const std::string_view third = ThirdPartOf(record, pszVersion);
    // An empty view may point outside the text or nowhere, so it gives 0 without subtracting.
    // Length 0 therefore means absent, as offset 0 can also be a real position.
    const auto offsetOf = [&text](std::string_view part) {
        return part.empty() ? 0 : static_cast<std::size_t>(part.data() - text.data());
    };
    if (offsetOf(revision) + revision.size() > UINT32_MAX)
        return FILEVER_ERROR_BUFFER_SIZE;
    pShape->ulForm = form;
    pShape->ulRevisionOffset = static_cast<uint32_t>(offsetOf(revision));
    pShape->cchRevision = static_cast<uint32_t>(revision.size());
    pShape->ulThirdOffset = static_cast<uint32_t>(offsetOf(third));
    pShape->cchThird = static_cast<uint32_t>(third.size());
    return FILEVER_OK;
}
