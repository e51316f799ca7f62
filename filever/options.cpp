/*
 * Answers the common options through one process-wide function pointer and reports the options a
 * subcommand refuses. WalkOptions asks AnswerCommonOption first, so the Take functions meet
 * "--help" only while no answer is set.
 */
#include "options.h"

#include "field_text.h"

namespace {

CommonAnswer commonAnswer = nullptr;

}  // namespace

void AnswerCommonOptionsWith(CommonAnswer answer) { commonAnswer = answer; }

std::optional<int> AnswerCommonOption(const std::string &subcommand, const std::string &arg) {
    if (commonAnswer == nullptr)
        return std::nullopt;
    if (arg == "--help" || arg == "-h")
        return commonAnswer(subcommand, CommonOption::kHelp);
    if (arg == "--version")
        return commonAnswer(subcommand, CommonOption::kVersion);
    for (const std::string name : {"--help", "--version"}) {
        // Only the long names are tried with '=': "-h=x" gives nothing here and goes on to the
        // subcommand's own take.
        if (arg.starts_with(name + "=")) {
            ReportUsageError(subcommand + ": " + name + " takes no value");
            return kStatusUsage;
        }
    }
    return std::nullopt;
}

bool TakeOnlyFlag(const std::vector<std::string> &args, std::size_t i, const char *name, bool &flag) {
    if (args[i] != name)
        return TakeNoOption(args, i);
    // The flag itself remembers the first sighting, so it must be false when the walk starts.
    if (flag) {
        ReportUsageError(args[0] + ": " + name + " given twice");
        return false;
    }
    flag = true;
    return true;
}

bool TakeNoOption(const std::vector<std::string> &args, std::size_t i) {
    ReportUsageError(args[0] + ": unknown option: " + FieldText(args[i]));
    return false;
}
