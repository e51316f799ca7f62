#include "show_command.h"

#include "bit_names.h"
#include "field_text.h"
#include "file_lookup.h"
#include "json_writer.h"
#include "output.h"
#include "tree_walk.h"
#include "worker_threads.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// A field of the record: its text, which always ends inside the field.
template <std::size_t N>
std::string_view FieldOf(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

const char *KindName(TextKind kind) {
    switch (kind) {
    case TextKind::kSignature:
        return "signature";
    case TextKind::kVerStamp:
        return "verstamp";
    case TextKind::kNone:
        break;
    }
    return nullptr;
}

// One line of the human form: PATH, KIND, VENDOR, REVISION, FILEVERSION and
// DESCRIPTION, separated by TABs.
void AppendLine(std::string &out, const std::string &path, const FileAnswer &answer) {
    const FILEVERINFO &record = answer.record;
    char revision[32];
    std::snprintf(revision, sizeof revision, "%u.%02u", static_cast<unsigned>(record.ulMajor),
                  static_cast<unsigned>(record.ulMinor));
    AppendFieldText(out, path);
    out += '\t';
    out += KindName(answer.kind);
    out += '\t';
    AppendFieldText(out, FieldOf(record.szVendor));
    out += '\t';
    out += revision;
    out += '\t';
    AppendFieldText(out, FieldOf(record.szFileVersion));
    out += '\t';
    AppendFieldText(out, FieldOf(record.szDescription));
    out += '\n';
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

// One JSON object per file, on a line of its own.
void AppendJsonLine(std::string &out, const std::string &path, const FileAnswer &answer, const std::string &error) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("path");
    json.String(path);
    json.Key("code");
    json.Number(answer.code);
    json.Key("kind");
    if (const char *kind = KindName(answer.kind))
        json.String(kind);
    else
        json.Null();
    json.Key("text");
    if (answer.hasText)
        json.String(answer.text);
    else
        json.Null();
    json.Key("record");
    if (answer.outcome == Outcome::kFound)
        WriteRecord(json, answer.record);
    else
        json.Null();
    json.Key("error");
    if (answer.outcome == Outcome::kFound)
        json.Null();
    else
        json.String(error);
    json.EndObject();
    out += '\n';
}

// The answer for one item and the reason when it is not a text that
// parses.
FileAnswer AnswerFor(FILEVERCONTEXT &context, const ShowItem &item, std::string &error) {
    FileAnswer answer;
    switch (item.what) {
    case ShowItem::What::kFile:
        answer = LookUpFile(context, item.path);
        error = ReasonFor(answer.outcome, answer.code, item.path, kNoVersionText);
        return answer;
    case ShowItem::What::kDirectory:
        // The code that the lookups give a directory.
        answer.code = FILEVER_ERROR_BAD_PATH;
        error = "is a directory (use -r)";
        break;
    case ShowItem::What::kUnlisted:
        answer.code = static_cast<uint32_t>(item.error);
        error = std::string("cannot list: ") + std::strerror(item.error);
        break;
    }
    answer.outcome = Outcome::kUnreadable;
    return answer;
}

// Looks up items [begin, end) in the context and appends their lines to
// out; returns their most serious status.
int ShowItems(const std::vector<ShowItem> &items, std::size_t begin, std::size_t end, bool asJson,
              FILEVERCONTEXT &context, std::string &out) {
    int status = kStatusOk;
    for (std::size_t i = begin; i < end; ++i) {
        const ShowItem &item = items[i];
        std::string error;
        const FileAnswer answer = AnswerFor(context, item, error);
        status = WorseStatus(status, StatusFor(answer.outcome));
        if (answer.outcome != Outcome::kFound)
            ReportError(FieldText(item.path) + ": " + error);
        if (asJson)
            AppendJsonLine(out, item.path, answer, error);
        else if (answer.outcome == Outcome::kFound)
            AppendLine(out, item.path, answer);
    }
    return status;
}

}  // namespace

int RunShow(const ShowOptions &options) {
    const std::vector<ShowItem> items = CollectShowItems(options.paths, options.recursive);
    const auto chunk = [&](std::size_t begin, std::size_t end, FILEVERCONTEXT &context, std::string &out) {
        return ShowItems(items, begin, end, options.json, context, out);
    };
    return RunInThreads(items.size(), options.jobs, chunk);
}
