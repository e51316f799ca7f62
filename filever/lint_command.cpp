#include "lint_command.h"

#include "field_text.h"
#include "library_answers.h"
#include "json_writer.h"
#include "lint_rules.h"
#include "operand_text.h"
#include "options.h"
#include "output.h"

#include <unistd.h>

#include <optional>

namespace {

// What one operand gave: its text and findings, or why it has none.
struct Checked {
    std::optional<std::string> text;
    std::vector<Finding> findings;
    std::optional<std::string> error;  // a file that could not be read
};

// An @PATH operand stands for the text that show reports for the file: its
// signature, or else its VerStamp text.
Checked Check(const std::string &operand) {
    Checked checked;
    if (!NamesFile(operand)) {
        checked.text = operand;
    } else {
        const std::string path = operand.substr(1);
        const FileAnswer answer = LookUpFile(MainContext(), path);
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
    const std::optional<std::size_t> first =
        WalkOptions(args, [&](std::size_t i) { return TakeOnlyFlag(args, i, "--json", asJson); });
    if (!first)
        return kStatusUsage;
    std::size_t i = *first;
    if (i == args.size()) {
        ReportUsageError("lint: no TEXT given");
        return kStatusUsage;
    }

    Output out(STDOUT_FILENO);
    int status = kStatusOk;
    for (; i < args.size(); ++i) {
        const std::string &operand = args[i];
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
