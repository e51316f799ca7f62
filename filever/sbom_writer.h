// show --sbom=cyclonedx: the files with an answer as one CycloneDX 1.6 JSON
// document, for the dependency trackers and scanners that read release
// inventories in that form.
#ifndef FILEVER_COMMAND_SBOM_WRITER_H
#define FILEVER_COMMAND_SBOM_WRITER_H

#include "release_side.h"

#include <cstdint>
#include <string>
#include <vector>

struct SbomOptions {
    bool hashes = false;          // --hash: each component's SHA-256
    std::string toolVersion;      // the command's version
    int64_t timestamp = 0;        // seconds since 1970: SOURCE_DATE_EPOCH, or now
};

// The document for the files, in their order: a component for each file
// with an answer; an archive's members with an answer as the components of
// one for the archive.
std::string CycloneDxDocument(const std::vector<SideFile> &files, const SbomOptions &options);

#endif  // FILEVER_COMMAND_SBOM_WRITER_H
