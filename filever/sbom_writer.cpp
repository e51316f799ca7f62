/*
 * Builds one CycloneDX JSON document in memory from a list of looked-up files. The components
 * array is written first, walking the list once and folding each run of entries from one archive
 * into a single component that nests its members. The metadata object is written next into a
 * string of its own. The two are then hashed together for the serial number, which stands ahead of
 * both in the text, so the final document is joined only once they are complete. Bytes that JSON
 * cannot carry exactly are set aside while a component is written, and added to its properties
 * before that array closes.
 */
#include "sbom_writer.h"

#include "answer_lines.h"
#include "content_hash.h"
#include "field_text.h"
#include "json_writer.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

// The length is bounded by the array, so a field that fills it without a terminating NUL is not
// read past its end. The view points into the record, which must outlive it.
template <std::size_t N>
std::string_view FieldOf(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// A string the schema allows no twin for: the bytes readably, and when they
// are not UTF-8 a property beside the component that keeps them exactly.
struct Exact {
    std::string name;  // the property, "filever:NAME_base64"
    std::string bytes;
};

void Readable(JsonWriter &json, const char *key, std::string_view bytes, std::vector<Exact> &exact) {
    json.Key(key);
    if (!json.StringWithoutTwin(bytes))
        exact.push_back({std::string("filever:") + key + kBase64Suffix, std::string(bytes)});
}

// A value that is not UTF-8 is queued under the property's own name with the suffix added. The
// queue is written later, since this object sits inside the array the twin belongs to.
void Property(JsonWriter &json, const std::string &name, std::string_view value, std::vector<Exact> &exact) {
    json.BeginObject();
    json.Key("name");
    json.StringWithoutTwin(name);
    json.Key("value");
    if (!json.StringWithoutTwin(value))
        exact.push_back({name + kBase64Suffix, std::string(value)});
    json.EndObject();
}

// The component of a file or member; members holds an archive's.
void WriteComponent(JsonWriter &json, const SideFile &file, const std::string &name, const SbomOptions &options,
                    const std::vector<const SideFile *> *members, std::size_t &serial) {
    // Gathers from every Readable and Property call below, the supplier's name included, so it may
    // be written out only after the last of them and before the properties array ends.
    std::vector<Exact> exact;
    json.BeginObject();
    json.Key("type");
    json.String("file");
    json.Key("bom-ref");
    // The counter is shared by reference with the nested calls, which keeps each bom-ref unique in
    // the document: an archive that takes file-1 gives its first two members file-2 and file-3.
    json.String("file-" + std::to_string(++serial));
    Readable(json, "name", name, exact);
    const bool answer = file.state == SideFile::State::kAnswer;
    if (answer && file.hasVersion) {
        Readable(json, "version", FieldOf(file.record.szFileVersion), exact);
        if (file.record.szVendor[0] != '\0') {
            json.Key("supplier");
            json.BeginObject();
            Readable(json, "name", FieldOf(file.record.szVendor), exact);
            json.EndObject();
        }
        if (file.record.szDescription[0] != '\0')
            Readable(json, "description", FieldOf(file.record.szDescription), exact);
    } else if (answer) {
        // An answer without a parsed version has no record to draw on, so its whole text serves as
        // the description.
        Readable(json, "description", file.text, exact);
    }
    if (options.hashes && file.digest.known) {
        json.Key("hashes");
        json.BeginArray();
        json.BeginObject();
        json.Key("alg");
        json.String("SHA-256");
        json.Key("content");
        json.String(file.digest.sha256);
        json.EndObject();
        json.EndArray();
    }
    json.Key("properties");
    json.BeginArray();
    if (answer) {
        Property(json, "filever:kind", file.kind, exact);
        Property(json, "filever:text", file.text, exact);
    }
    if (answer && file.hasVersion) {
        const FILEVERINFO &r = file.record;
        Property(json, "filever:revision", RevisionText(r.ulMajor, r.ulMinor), exact);
        if (r.ulBuild != 0)
            Property(json, "filever:build", std::to_string(r.ulBuild), exact);
        const std::pair<const char *, std::string_view> fields[] = {
            {"filever:date", FieldOf(r.szDateTime)},
            {"filever:machine", FieldOf(r.szBuildMachine)},
            {"filever:asd", FieldOf(r.szASDFeatureID)},
            {"filever:language", FieldOf(r.szLanguageCode)},
            {"filever:country", FieldOf(r.szCountryCode)},
            {"filever:fixpak", FieldOf(r.szFixPakVersion)},
        };
        for (const auto &[key, value] : fields)
            if (!value.empty())
                Property(json, key, value, exact);
    }
    if (options.hashes && file.digest.known)
        Property(json, "filever:size", std::to_string(file.digest.size), exact);
    for (const Exact &e : exact) {
        json.BeginObject();
        json.Key("name");
        json.String(e.name);
        json.Key("value");
        json.Base64(e.bytes);
        json.EndObject();
    }
    json.EndArray();
    if (answer) {
        // Where the text lies: the file, and for a text among its bytes
        // its offset.
        std::vector<Exact> ignored;
        // The twin of the location is dropped here because the properties array is already closed.
        // For a file outside an archive the name is this same path, so its exact bytes are already
        // kept there.
        json.Key("evidence");
        json.BeginObject();
        json.Key("occurrences");
        json.BeginArray();
        json.BeginObject();
        json.Key("location");
        json.StringWithoutTwin(file.path);
        if (HasOffset(file.source)) {
            json.Key("offset");
            json.Number(file.offset);
        }
        json.Key("additionalContext");
        const char *where = WhereName(file.source);
        json.String(std::string("source: ") + (where != nullptr ? where : "unknown"));
        json.EndObject();
        json.EndArray();
        json.EndObject();
    }
    if (members != nullptr) {
        json.Key("components");
        json.BeginArray();
        // Cuts the archive's path and the one separator after it: for an archive path of 5
        // characters the name starts at index 6. A path no longer than the archive's would make
        // substr throw, so the caller leaves out the archive's own entry. Passing no members ends
        // the nesting at one level.
        for (const SideFile *member : *members)
            WriteComponent(json, *member, member->path.substr(file.path.size() + 1), options, nullptr, serial);
        json.EndArray();
    }
    json.EndObject();
}

std::string Timestamp(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A serial number that the document's content decides, so that two runs on
// the same files at the same SOURCE_DATE_EPOCH give the same document: the
// SHA-256 of the rest of it, shaped as a name-based UUID.
std::string SerialNumber(const std::string &content) {
    Sha256 hash;
    hash.Update(content.data(), content.size());
    std::string hex = hash.Finish().sha256.substr(0, 32);
    hex[12] = '5';
    // The low two bits of the digit choose among the four variant digits a UUID allows: e is 14,
    // 14 & 3 is 2, which gives a.
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
    return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace

std::string CycloneDxDocument(const std::vector<SideFile> &files, const SbomOptions &options) {
    std::string components;
    JsonWriter json(components);
    std::size_t serial = 0;
    json.BeginArray();
    for (std::size_t i = 0; i < files.size();) {
        const SideFile &file = files[i];
        if (file.archive.empty()) {
            if (file.state == SideFile::State::kAnswer)
                WriteComponent(json, file, file.path, options, nullptr, serial);
            ++i;
            continue;
        }
        // The members of one archive, together in the walk's order.
        std::vector<const SideFile *> members;
        std::size_t j = i;
        // Only neighbours are gathered, so an archive's entries must stand together in the list; a
        // second run elsewhere would become a second component.
        for (; j < files.size() && files[j].archive == file.archive; ++j)
            if (files[j].state == SideFile::State::kAnswer && files[j].path != file.archive)
                members.push_back(&files[j]);
        // An archive with no answering member is left out altogether.
        if (!members.empty()) {
            SideFile archive;
            archive.path = file.archive;
            WriteComponent(json, archive, file.archive, options, &members, serial);
        }
        // Entry i matches its own archive, so j is at least i + 1 and the loop moves on.
        i = j;
    }
    json.EndArray();

    std::string rest;
    JsonWriter meta(rest);
    meta.BeginObject();
    meta.Key("timestamp");
    meta.String(Timestamp(options.timestamp));
    meta.Key("tools");
    meta.BeginObject();
    meta.Key("components");
    meta.BeginArray();
    meta.BeginObject();
    meta.Key("type");
    meta.String("application");
    meta.Key("name");
    meta.String("filever");
    meta.Key("version");
    meta.String(options.toolVersion);
    meta.EndObject();
    meta.EndArray();
    meta.EndObject();
    meta.EndObject();

    // The timestamp is part of the hashed metadata, so the same files at another time get another
    // serial number.
    std::string document = "{\"bomFormat\":\"CycloneDX\",\"specVersion\":\"1.6\",\"serialNumber\":\"" +
                           SerialNumber(rest + components) + "\",\"version\":1,\"metadata\":" + rest +
                           ",\"components\":" + components + "}\n";
    return document;
}
