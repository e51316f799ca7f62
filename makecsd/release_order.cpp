// The order of releases: versions ordered by major, minor, the revision's
// third part and the build number, as a release manager reads them. The
// comparison of FileVerCompareVersions keeps major, minor and build alone; a
// revision such as 4.2.17, which sigview shows as 4.02.17, has its 17 in the
// text only, in no field of the record.
#include "filever.h"

#include "context.h"
#include "written_revision.h"

#include <compare>
#include <string_view>

namespace {

std::strong_ordering CompareReleases(const FILEVERINFO &a, std::string_view thirdA, const FILEVERINFO &b,
                                     std::string_view thirdB) {
    if (const auto order = a.ulMajor <=> b.ulMajor; order != 0)
        return order;
    if (const auto order = a.ulMinor <=> b.ulMinor; order != 0)
        return order;
    // Digits without leading zeros: the longer is the larger number.
    if (const auto order = thirdA.size() <=> thirdB.size(); order != 0)
        return order;
    if (const auto order = thirdA <=> thirdB; order != 0)
        return order;
    return a.ulBuild <=> b.ulBuild;
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerCompareReleases(const FILEVERINFO *pFirst, const char *pszFirst,
                                                      const FILEVERINFO *pSecond, const char *pszSecond,
                                                      int32_t *plOrder) {
    if (pFirst == nullptr || pSecond == nullptr || plOrder == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    const std::strong_ordering order =
        CompareReleases(*pFirst, ThirdPartOf(*pFirst, pszFirst), *pSecond, ThirdPartOf(*pSecond, pszSecond));
    *plOrder = order < 0 ? -1 : order > 0 ? 1 : 0;
    return FILEVER_OK;
}

extern "C" FILEVER_API uint32_t FileVerCompareReleasesCtx(FILEVERCONTEXT *pContext, const FILEVERINFO *pFirst,
                                                         const char *pszFirst, const FILEVERINFO *pSecond,
                                                         const char *pszSecond, int32_t *plOrder) {
    if (StateOf(pContext) == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    return FileVerCompareReleases(pFirst, pszFirst, pSecond, pszSecond, plOrder);
}
