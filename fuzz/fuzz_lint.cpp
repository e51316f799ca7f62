// The rules of filever lint over any text. The linter refuses a text
// exactly when the library's parser does, with one finding that comes
// first; the parser decides, and the linter's own walk only names the rule.
// Every part of the text that a finding quotes lies inside the text, but
// for the file version, a number that the parser builds: that finding
// quotes it whole, longer than its field, which holds its start.
//
// Input: the text, up to its first NUL (an operand of the command holds
// none).
#include "fuzz_check.h"
#include "lint_rules.h"
#include "signature_text.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string text(input.substr(0, input.find('\0')));
    FILEVERINFO record;
    const uint32_t code = FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &record);
    const std::vector<Finding> findings = LintText(text);

    std::size_t refusals = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &finding = findings[i];
        if (finding.kind == FindingKind::kRefused) {
            FUZZ_CHECK(i == 0);
            ++refusals;
        }
        FUZZ_CHECK(!finding.field.empty() && !finding.what.empty());
        if (!finding.part) {
            // Findings of the whole text quote nothing.
        } else if (finding.field == "file version") {
            FUZZ_CHECK(code == FILEVER_OK && finding.kind == FindingKind::kCut);
            FUZZ_CHECK(finding.part->size() > kFileVersionRoom && finding.part->starts_with(record.szFileVersion));
        } else {
            FUZZ_CHECK(text.find(*finding.part) != std::string::npos);
        }
        FUZZ_CHECK(!FindingText(finding).empty());
    }
    FUZZ_CHECK(refusals == (code == FILEVER_OK ? 0u : 1u));
    return 0;
}
