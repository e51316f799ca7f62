/*
 * Turns one lookup answer into one line of output, either TAB-separated fields or a JSON object,
 * appended to a string the caller owns. Both forms take the same FileAnswer and, if asked for, a
 * content digest, and both name kinds and places through the same two lookup functions, whose null
 * result means there is no name. The text form holds a fixed number of columns by writing empty
 * fields, while the JSON form writes null under a key that does not apply. Nothing is kept between
 * calls, so lines may be built in any order.
 */
#include "answer_lines.h"

#include "archive_members.h"
#include "bit_names.h"
#include "content_hash.h"
#include "field_text.h"
#include "library_answers.h"
#include "json_writer.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// A field of the record: its text, which always ends inside the field.
template <std::size_t N>
std::string_view FieldOf(const char (&field)[N]) {
    // The length is capped at N, so a field filled to its last byte gives N characters and no read
    // past the array. The view borrows from the record and must not outlive it.
    return {field, strnlen(field, N)};
}

// Null stands for no kind. AppendJsonLine tests for it, but AppendFields appends the result
// directly, so a found or unlikely answer must carry a kind other than kNone.
const char *KindName(TextKind kind) {
    switch (kind) {
    case TextKind::kSignature:
        return "signature";
    case TextKind::kVerStamp:
        return "verstamp";
    case TextKind::kDescription:
        return "description";
    case TextKind::kUnlikely:
        return "unlikely";
    case TextKind::kNone:
        break;
    }
    return nullptr;
}

}  // namespace

const char *WhereName(uint32_t source) {
    switch (source) {
    case FILEVER_SOURCE_HEADER:
        return "header";
    case FILEVER_SOURCE_ENHVERSION:
        return ".ENHVERSION";
    case FILEVER_SOURCE_BYTES:
    case FILEVER_SOURCE_VERSTAMP:
        return "bytes";
    case FILEVER_SOURCE_VERSION:
        return ".VERSION";
    default:
        return nullptr;
    }
}

// These are the two sources that WhereName calls "bytes"; keep the two functions in step.
bool HasOffset(uint32_t source) { return source == FILEVER_SOURCE_BYTES || source == FILEVER_SOURCE_VERSTAMP; }

namespace {

// The fields of a line behind its PATH (and, with --all, its WHERE): KIND,
// VENDOR, REVISION, FILEVERSION and DESCRIPTION, each behind a TAB. A
// description shows its text in the last field; so does a text that is no
// answer: one that does not parse, whose kind is "malformed", and an
// unlikely one. Without a text the kind is "none" and the other fields are
// empty.
void AppendFields(std::string &out, const FileAnswer &answer) {
    out += '\t';
    if (answer.outcome == Outcome::kNothing) {
        // Four TABs close the kind and leave VENDOR, REVISION, FILEVERSION and DESCRIPTION empty,
        // so the line has as many columns as one with a text.
        out += "none\t\t\t\t";
        return;
    }
    // A description is found too, but its text goes out whole instead of as record fields.
    const bool parsed = answer.outcome == Outcome::kFound && answer.kind != TextKind::kDescription;
    out += answer.outcome == Outcome::kFound || answer.outcome == Outcome::kUnlikely ? KindName(answer.kind)
                                                                                     : "malformed";
    out += '\t';
    if (!parsed) {
        // The TAB before this opened VENDOR; three more skip to DESCRIPTION, which makes four
        // after the kind, as in the "none" case.
        out += "\t\t\t";
        AppendFieldText(out, answer.text);
        return;
    }
    const FILEVERINFO &record = answer.record;
    AppendFieldText(out, FieldOf(record.szVendor));
    out += '\t';
    out += RevisionText(record.ulMajor, record.ulMinor);
    out += '\t';
    AppendFieldText(out, FieldOf(record.szFileVersion));
    out += '\t';
    AppendFieldText(out, FieldOf(record.szDescription));
}

// The host's symbolic name for an errno value, such as "EIO", or null.
const char *ErrnoName(int error) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // This glibc call returns null for a number it does not know, which WriteCode writes as a null
    // errno_name.
    return strerrorname_np(error);
#else
    (void)error;
    return nullptr;
#endif
}

// "code", the library's result code, and "errno" and "errno_name", the
// host's number and its name, for an answer whose code is the host's; the
// keys that do not apply are null, so that the two never share a number.
void WriteCode(JsonWriter &json, const FileAnswer &answer) {
    // Zero here means that the code is the library's own; any other value is the host's number and
    // replaces it, so exactly one of "code" and "errno" is a number.
    const int error = HostErrorOf(answer.outcome, answer.code);
    json.Key("code");
    error == 0 ? json.Number(answer.code) : json.Null();
    json.Key("errno");
    error != 0 ? json.Number(static_cast<uint64_t>(error)) : json.Null();
    json.Key("errno_name");
    const char *name = error != 0 ? ErrnoName(error) : nullptr;
    name != nullptr ? json.String(name) : json.Null();
}

void WriteRecord(JsonWriter &json, const FILEVERINFO &record) {
    json.BeginObject();
    json.Key("ulFormatLevel");
    json.Number(record.ulFormatLevel);
    json.Key("flFlags");
    json.Number(record.flFlags);
    json.Key("flags");
    json.BeginArray();
    for (const char *name : NamesOfSetBits(record.flFlags, kRecordFlagNames))
        json.String(name);
    json.EndArray();
    json.Key("ulMajor");
    json.Number(record.ulMajor);
    json.Key("ulMinor");
    json.Number(record.ulMinor);
    json.Key("ulBuild");
    json.Number(record.ulBuild);
    // The views point into the record, which the caller keeps alive for the whole call. The order
    // of this table is the order of the keys in the output.
    const std::pair<const char *, std::string_view> texts[] = {
        {"szVendor", FieldOf(record.szVendor)},
        {"szDateTime", FieldOf(record.szDateTime)},
        {"szBuildMachine", FieldOf(record.szBuildMachine)},
        {"szASDFeatureID", FieldOf(record.szASDFeatureID)},
        {"szLanguageCode", FieldOf(record.szLanguageCode)},
        {"szCountryCode", FieldOf(record.szCountryCode)},
        {"szFixPakVersion", FieldOf(record.szFixPakVersion)},
        {"szFileVersion", FieldOf(record.szFileVersion)},
        {"szDescription", FieldOf(record.szDescription)},
    };
    for (const auto &[name, text] : texts) {
        json.Key(name);
        json.String(text);
    }
    json.EndObject();
}

}  // namespace

std::string PathColumn(const std::string &path, bool names) {
    std::string column;
    names ? AppendNameText(column, path) : AppendFieldText(column, path);
    return column;
}

// With archives "a.ar" and "b.ar" and the name "c.o" the column is "a.ar:b.ar:c.o"; with no
// archives it is the name alone.
std::string MemberColumn(const MemberName &member) {
    std::string column;
    for (const std::string &name : member.archives) {
        AppendNameText(column, name);
        column += ':';
    }
    AppendNameText(column, member.name);
    return column;
}

void AppendLine(std::string &out, const std::string &column, const FileAnswer &answer, bool withWhere,
                const ContentDigest *digest) {
    // The column arrives already escaped, as PathColumn and MemberColumn return it; escaping it
    // here would do so twice.
    out += column;
    if (withWhere) {
        // The TAB comes before the test, so a source without a name leaves an empty field and the
        // later columns stay in place.
        out += '\t';
        if (const char *where = WhereName(answer.source))
            out += where;
    }
    AppendFields(out, answer);
    if (digest != nullptr) {
        // Two TABs are written whether or not the digest is known. A line thus has 6 fields, 7
        // with WHERE, and 2 more with a digest, 9 at most.
        out += '\t';
        if (digest->known)
            out += std::to_string(digest->size) + '\t' + digest->sha256;
        else
            out += '\t';
    }
    out += '\n';
}

void AppendJsonLine(std::string &out, const Subject &subject, const FileAnswer &answer, const std::string &error,
                    bool missingAsNone) {
    // The writer appends straight to the caller's string, behind whatever lines it already holds.
    JsonWriter json(out);
    json.BeginObject();
    json.Key("path");
    // The path goes in as it is, not as the escaped column, because JSON has its own escaping.
    json.String(subject.path);
    if (subject.member != nullptr) {
        json.Key("archive");
        json.String(subject.member->ArchivePath());
        json.Key("archives");
        json.StringArray(subject.member->archives);
        json.Key("member");
        json.String(subject.member->name);
    }
    WriteCode(json, answer);
    json.Key("kind");
    if (const char *kind = KindName(answer.kind))
        json.String(kind);
    else if (missingAsNone && answer.outcome == Outcome::kNothing)
        json.String("none");
    else
        json.Null();
    json.Key("where");
    if (const char *where = WhereName(answer.source))
        json.String(where);
    else
        json.Null();
    json.Key("offset");
    if (HasOffset(answer.source))
        json.Number(answer.offset);
    else
        json.Null();
    json.Key("text");
    if (answer.hasText)
        json.String(answer.text);
    else
        json.Null();
    json.Key("record");
    // The same condition as "parsed" in AppendFields: in other cases the record is not shown, and
    // the text stands under "text" if there is one.
    if (answer.outcome == Outcome::kFound && answer.kind != TextKind::kDescription)
        WriteRecord(json, answer.record);
    else
        json.Null();
    json.Key("error");
    if (answer.outcome == Outcome::kFound)
        json.Null();
    else
        json.String(error);
    // The pointer decides whether the three keys appear at all; the known flag decides only
    // whether size and sha256 have values.
    if (const ContentDigest *digest = subject.digest) {
        json.Key("inside");
        json.String(subject.inside);
        json.Key("size");
        digest->known ? json.Number(digest->size) : json.Null();
        json.Key("sha256");
        digest->known ? json.String(digest->sha256) : json.Null();
    }
    json.EndObject();
    out += '\n';
}
