#include "lint_command.h"

#include "answer_lines.h"
#include "field_text.h"
#include "library_answers.h"
#include "json_writer.h"
#include "lint_rules.h"
#include "operand_text.h"
#include "options.h"
#include "output.h"
#include "version_commands.h"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace {

// What one operand gave: its text and findings, or why it has none.
struct Checked {
    std::optional<std::string> text;
    std::vector<Finding> findings;
    std::optional<std::string> error;  // a file that could not be read
};

// A text of a file that tells a version: one that parses as a signature or
// a VerStamp text. A module description in prose tells none, nor does a
// text of any other kind the library judges.
bool TellsVersion(const FileAnswer &text) {
    return text.outcome == Outcome::kFound && (text.kind == TextKind::kSignature || text.kind == TextKind::kVerStamp);
}

// Where a text of a file lies, in the words of show --all.
std::string WhereText(const FileAnswer &text) {
    const char *where = WhereName(text.source);
    std::string words = where != nullptr ? where : "an unknown source";
    if (HasOffset(text.source))
        words += " at offset " + std::to_string(text.offset);
    return words;
}

// The vendor and version a text tells.
std::string VersionText(const FILEVERINFO &record) {
    const std::string_view vendor(record.szVendor, strnlen(record.szVendor, sizeof record.szVendor));
    return (vendor.empty() ? std::string() : "vendor " + Quoted(vendor) + " ") + "version " + FullFileVersion(record);
}

// Two texts disagree when their versions differ, or both name a vendor and
// the vendors differ; a text without a vendor (a VerStamp text, a bare
// number) is held against another by its version alone.
bool Disagree(const FileAnswer &first, const FileAnswer &second) {
    TextOrder order;
    if (OrderTexts(first.text.c_str(), second.text.c_str(), order) != FILEVER_OK)
        return false;
    return !(order.notAbove && order.notBelow) || order.namedVendorsDiffer;
}

// The file's other texts that tell a version that disagrees with its
// answer's, each a finding; none when they all agree with it. Returns the
// enumeration's code when it could not read a source of the file.
uint32_t FindDisagreeing(const std::string &path, const FileAnswer &answer, std::vector<Finding> &findings) {
    const uint32_t code = LookUpAllTexts(MainContext(), path, [&](const FileAnswer &text) {
        if (!TellsVersion(text) || (text.source == answer.source && text.offset == answer.offset) ||
            !Disagree(answer, text))
            return;
        findings.push_back({FindingKind::kDisagreeing, "file", text.text,
                            "a text in " + WhereText(text) + " says " + VersionText(text.record) +
                                ", but the text that answers, " + Quoted(answer.text) + " in " + WhereText(answer) +
                                ", says " + VersionText(answer.record)});
    });
    return code == FILEVER_ERROR_NOT_FOUND ? FILEVER_OK : code;
}

// An @PATH operand stands for the text that show reports for the file: its
// signature, or else its VerStamp text. Its other texts are held against
// that one.
Checked Check(const std::string &operand) {
    Checked checked;
    FileAnswer answer;  // for @PATH, the file's
    if (!NamesFile(operand)) {
        checked.text = operand;
    } else {
        const std::string path = operand.substr(1);
        answer = LookUpFile(MainContext(), path);
        if (answer.hasText) {
            checked.text = answer.text;
        } else if (answer.outcome == Outcome::kNothing) {
            checked.findings.push_back({FindingKind::kRefused, "file", std::nullopt, kNoVersionText});
            return checked;
        } else {
            checked.error = ReasonFor(answer.outcome, answer.code, path, kNoVersionText);
            ReportError(FieldText(path) + ": " + *checked.error);
            return checked;
        }
    }
    checked.findings = LintText(*checked.text);
    if (NamesFile(operand) && TellsVersion(answer)) {
        const std::string path = operand.substr(1);
        if (const uint32_t code = FindDisagreeing(path, answer, checked.findings); code != FILEVER_OK) {
            checked.error = ReasonFor(LookupOutcome(code, false), code, path, kNoVersionText);
            ReportError(FieldText(path) + ": " + *checked.error);
        }
    }
    return checked;
}

void AppendJson(std::string &out, const std::string &operand, const Checked &checked) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("operand");
    json.String(operand);
    json.Key("text");
    checked.text ? json.String(*checked.text) : json.Null();
    json.Key("findings");
    json.BeginArray();
    for (const Finding &finding : checked.findings) {
        json.BeginObject();
        json.Key("field");
        json.String(finding.field);
        json.Key("part");
        finding.part ? json.String(*finding.part) : json.Null();
        json.Key("what");
        json.String(finding.what);
        json.EndObject();
    }
    json.EndArray();
    json.Key("error");
    checked.error ? json.String(*checked.error) : json.Null();
    json.EndObject();
    out += '\n';
}

}  // namespace

int RunLint(const std::vector<std::string> &args) {
    bool asJson = false;
    const WalkedArgs walked =
        WalkOptions(args, [&](std::size_t i) { return TakeOnlyFlag(args, i, "--json", asJson); });
    if (walked.finished)
        return *walked.finished;
    if (walked.operands.empty()) {
        ReportUsageError("lint: no TEXT given");
        return kStatusUsage;
    }

    Output out(STDOUT_FILENO);
    int status = kStatusOk;
    for (const std::string &operand : walked.operands) {
        const Checked checked = Check(operand);
        if (checked.error)
            status = WorseStatus(status, kStatusUnreadable);
        else if (!checked.findings.empty())
            status = WorseStatus(status, kStatusNotFound);
        if (asJson) {
            AppendJson(out.Buffer(), operand, checked);
        } else {
            for (const Finding &finding : checked.findings) {
                AppendFieldText(out.Buffer(), operand);
                out.Buffer() += ": " + FindingText(finding) + "\n";
            }
        }
        out.Gathered();
    }
    return WorseStatus(status, FinishStandardOutput(out));
}
