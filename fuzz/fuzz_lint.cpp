// The lint operation over any text. It refuses a text exactly when the
// library's parser does, with one finding that comes first; the parser
// decides, and the lint's own walk only names the rule. Every part of the
// text that a finding quotes lies inside the text, but for the file
// version, a number that the parser builds: that finding quotes it whole,
// longer than its field, which holds its start. The numbers it tells do not
// fit the module version word are exactly those that the word, unpacked
// again, gives back otherwise, and a callback that ends the walk is called
// no more.
//
// Input: the text, up to its first NUL (an operand of the command holds
// none).
#include "fuzz_check.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Seen {
    std::string text;
    std::vector<FILEVERFINDING> findings;  // the pointers valid during the call only
    std::vector<std::string> lines;
    std::vector<std::string> wraps;  // the names of the numbers said not to fit
    std::size_t stopAt = 0;          // the finding at which to end the walk (0: never)
};

int Take(void *user, const FILEVERFINDING *finding) {
    Seen &seen = *static_cast<Seen *>(user);
    FUZZ_CHECK(finding->pszField != nullptr && finding->pszWhat != nullptr && finding->pszText != nullptr);
    FUZZ_CHECK(*finding->pszField != '\0' && *finding->pszWhat != '\0');
    FUZZ_CHECK(finding->ulKind >= FILEVER_LINT_REFUSED && finding->ulKind <= FILEVER_LINT_FIELD);
    const std::string_view field = finding->pszField, what = finding->pszWhat, line = finding->pszText;
    FUZZ_CHECK(line.starts_with(field) && line.ends_with(what));
    FUZZ_CHECK(line.size() >= field.size() + 2 + what.size());
    FUZZ_CHECK((finding->pszPart != nullptr) == (line.substr(field.size(), 2) == " \""));
    if (finding->ulKind == FILEVER_LINT_WRAPS)
        seen.wraps.emplace_back(what.substr(0, what.find(' ')));
    seen.findings.push_back(*finding);
    seen.lines.emplace_back(line);
    if (finding->pszPart != nullptr) {
        if (field == "file version")
            FUZZ_CHECK(finding->ulKind == FILEVER_LINT_CUT);
        else
            FUZZ_CHECK(seen.text.find(finding->pszPart) != std::string::npos);
    }
    return seen.findings.size() != seen.stopAt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    Seen seen;
    seen.text = std::string(input.substr(0, input.find('\0')));
    FILEVERINFO record;
    const uint32_t code = FileVerParseVersionString(seen.text.c_str(), FILEVER_INFO_LEVEL, &record);
    FUZZ_CHECK(FileVerLintVersionString(seen.text.c_str(), Take, &seen) == FILEVER_OK);

    std::size_t refusals = 0;
    for (std::size_t i = 0; i < seen.findings.size(); ++i) {
        if (seen.findings[i].ulKind == FILEVER_LINT_REFUSED) {
            FUZZ_CHECK(i == 0);
            ++refusals;
        }
    }
    FUZZ_CHECK(refusals == (code == FILEVER_OK ? 0u : 1u));

    // The numbers that the word does not hold, told by the library's own
    // packing.
    std::vector<std::string> lost;
    uint32_t word = 0;
    MODULEVERINFO unpacked;
    if (code == FILEVER_OK && FileVerCreateModuleVersion(seen.text.c_str(), &word) == FILEVER_OK &&
        FileVerParseModuleVersion(word, FILEVER_INFO_LEVEL, &unpacked) == FILEVER_OK) {
        if (unpacked.ulMajor != record.ulMajor)
            lost.emplace_back("major");
        if (unpacked.ulMinor != record.ulMinor)
            lost.emplace_back("minor");
        if (unpacked.ulBuild != record.ulBuild)
            lost.emplace_back("build");
    }
    FUZZ_CHECK(seen.wraps == lost);

    // The same findings again, the walk ended after the first.
    if (!seen.findings.empty()) {
        Seen again;
        again.text = seen.text;
        again.stopAt = 1;
        FUZZ_CHECK(FileVerLintVersionString(again.text.c_str(), Take, &again) == FILEVER_OK);
        FUZZ_CHECK(again.lines.size() == 1 && again.lines[0] == seen.lines[0]);
    }
    return 0;
}
