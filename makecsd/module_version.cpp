// Versions as numbers: packing a signature into a 32-bit module version word
// and back, and comparing two signatures.
#include "context.h"
#include "version_parsers.h"

namespace {

// Vendors are compared over the whole vendor field, letters that differ only
// in case counting as equal.
bool VendorsDiffer(const char *first, const char *second) {
    constexpr std::size_t kVendorLength = sizeof(FILEVERINFO{}.szVendor);
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (std::size_t i = 0; i < kVendorLength; ++i) {
        const auto a = static_cast<unsigned char>(first[i]);
        const auto b = static_cast<unsigned char>(second[i]);
        if (fold(a) != fold(b))
            return true;
        if (a == '\0')
            return false;
    }
    return false;
}

// The comparison bits of two parsed records: at most one of the three
// "lower" bits, and the vendor bit when the second names a vendor that the
// first does not share.
uint32_t CompareRecords(const FILEVERINFO &first, const FILEVERINFO &second) {
    uint32_t result = 0;
    if (first.ulMajor < second.ulMajor)
        result |= FVC_MAJOR_LOWER;
    else if (first.ulMajor == second.ulMajor) {
        if (first.ulMinor < second.ulMinor)
            result |= FVC_MINOR_LOWER;
        else if (first.ulMinor == second.ulMinor && first.ulBuild <= second.ulBuild)
            result |= FVC_BUILD_NOT_HIGHER;
    }
    if (second.szVendor[0] != '\0' && VendorsDiffer(first.szVendor, second.szVendor))
        result |= FVC_VENDOR_DIFFERS;
    return result;
}

}  // namespace

uint32_t FileVerCreateModuleVersion(const char *pszVersion, uint32_t *pulModuleVersion) {
    if (pszVersion == nullptr || pszVersion[0] == '\0')
        return FILEVER_ERROR_MALFORMED;
    if (pulModuleVersion == nullptr)
        return FILEVER_OK;
    FILEVERINFO info;
    const uint32_t rc = ParseVersionString(pszVersion, &info);
    if (rc != FILEVER_OK)
        return rc;
    uint32_t word = FVM_VALID;
    if (info.flFlags & FV_UNIPROCESSOR)
        word |= FVM_UNIPROCESSOR;
    word |= (info.ulMajor << FVM_MAJOR_SHIFT) & FVM_MAJOR_MASK;
    word |= (info.ulMinor << FVM_MINOR_SHIFT) & FVM_MINOR_MASK;
    word |= info.ulBuild & FVM_BUILD_MASK;
    *pulModuleVersion = word;
    return FILEVER_OK;
}

uint32_t FileVerParseModuleVersion(uint32_t ulModuleVersion, uint32_t ulInfoLevel, MODULEVERINFO *pInfo) {
    if (ulInfoLevel != FILEVER_INFO_LEVEL)
        return FILEVER_ERROR_INFO_LEVEL;
    if (!(ulModuleVersion & FVM_VALID))
        return FILEVER_ERROR_NOT_FOUND;
    if (pInfo == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    pInfo->flFlags = ulModuleVersion & (FVM_VALID | FVM_UNIPROCESSOR);
    pInfo->ulMajor = (ulModuleVersion & FVM_MAJOR_MASK) >> FVM_MAJOR_SHIFT;
    pInfo->ulMinor = (ulModuleVersion & FVM_MINOR_MASK) >> FVM_MINOR_SHIFT;
    pInfo->ulBuild = ulModuleVersion & FVM_BUILD_MASK;
    return FILEVER_OK;
}

namespace {

// Parses both texts into the context's comparison records, where the
// prerequisite check finds the builds.
uint32_t CompareInContext(ContextState &context, const char *pszFirst, const char *pszSecond, uint32_t *pflResult) {
    if (pflResult == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    *pflResult = 0;
    uint32_t rc = FileVerParseVersionString(pszFirst, FILEVER_INFO_LEVEL, &context.fviCompareFirst);
    if (rc != FILEVER_OK)
        return rc;
    rc = FileVerParseVersionString(pszSecond, FILEVER_INFO_LEVEL, &context.fviCompareSecond);
    if (rc != FILEVER_OK)
        return rc;
    *pflResult = CompareRecords(context.fviCompareFirst, context.fviCompareSecond);
    return FILEVER_OK;
}

uint32_t CheckPrerequisiteInContext(ContextState &context, const char *pszFirst, const char *pszSecond,
                                    uint32_t *pflResult) {
    const uint32_t rc = CompareInContext(context, pszFirst, pszSecond, pflResult);
    if (rc != FILEVER_OK)
        return rc;
    // Equal builds are not lower: the answer narrows to "strictly lower".
    if ((*pflResult & FVC_BUILD_NOT_HIGHER) && context.fviCompareFirst.ulBuild == context.fviCompareSecond.ulBuild)
        *pflResult &= ~FVC_BUILD_NOT_HIGHER;
    return FILEVER_OK;
}

}  // namespace

uint32_t FileVerCompareVersions(const char *pszFirst, const char *pszSecond, uint32_t *pflResult) {
    return CompareInContext(ClassicContext(), pszFirst, pszSecond, pflResult);
}

uint32_t BaseModuleDependencyCheckPrerequisite(const char *pszFirst, const char *pszSecond, uint32_t *pflResult) {
    return CheckPrerequisiteInContext(ClassicContext(), pszFirst, pszSecond, pflResult);
}

uint32_t FileVerCompareVersionsCtx(FILEVERCONTEXT *pContext, const char *pszFirst, const char *pszSecond,
                                   uint32_t *pflResult) {
    return InCallersContext(pContext, CompareInContext, pszFirst, pszSecond, pflResult);
}

uint32_t BaseModuleDependencyCheckPrerequisiteCtx(FILEVERCONTEXT *pContext, const char *pszFirst,
                                                  const char *pszSecond, uint32_t *pflResult) {
    return InCallersContext(pContext, CheckPrerequisiteInContext, pszFirst, pszSecond, pflResult);
}

// Packing and unpacking need no storage of the context's; it is checked as
// in every Ctx operation.
uint32_t FileVerCreateModuleVersionCtx(FILEVERCONTEXT *pContext, const char *pszVersion, uint32_t *pulModuleVersion) {
    if (StateOf(pContext) == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    return FileVerCreateModuleVersion(pszVersion, pulModuleVersion);
}

uint32_t FileVerParseModuleVersionCtx(FILEVERCONTEXT *pContext, uint32_t ulModuleVersion, uint32_t ulInfoLevel,
                                      MODULEVERINFO *pInfo) {
    if (StateOf(pContext) == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    return FileVerParseModuleVersion(ulModuleVersion, ulInfoLevel, pInfo);
}
