// The options of a subcommand: the arguments that begin with '-' ("-" alone
// is an operand), wherever they stand before "--", which ends them; every
// other argument, and every argument behind "--", is an operand.
#ifndef FILEVER_COMMAND_OPTIONS_H
#define FILEVER_COMMAND_OPTIONS_H

#include "output.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The options that every subcommand takes besides its own: --help (or -h)
// and --version.
enum class CommonOption { kHelp, kVersion };

// Prints what a common option asks for, for the subcommand named, and
// returns the exit status.
using CommonAnswer = int (*)(const std::string &subcommand, CommonOption option);

// The command's main sets the answer before it runs a subcommand. Without
// one, as when a test runs a subcommand inside its own process, the common
// options are the subcommand's own to take or refuse.
void AnswerCommonOptionsWith(CommonAnswer answer);

// The exit status of the answer to arg when it is a common option and an
// answer is set (a common option given a value behind '=' is a usage
// error); nothing otherwise.
std::optional<int> AnswerCommonOption(const std::string &subcommand, const std::string &arg);

// What a walk over a subcommand's arguments gave.
struct WalkedArgs {
    std::vector<std::string> operands;  // in the order given
    // The exit status when the walk itself ended the command: an option
    // refused (2), or a common option answered.
    std::optional<int> finished;
};

// Walks args, where args[0] is the subcommand: calls take(i) for each of
// its own options, and answers a common option as soon as it meets one, so
// that an option refused before it is reported and one behind it is not
// looked at. take may use the argument behind the option as its value by
// advancing i; it returns false when the option is wrong (after reporting
// it), which ends the walk.
template <class Take>
WalkedArgs WalkOptions(const std::vector<std::string> &args, Take take) {
    WalkedArgs walked;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--") {
            walked.operands.insert(walked.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                   args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            walked.operands.push_back(arg);
        } else if (const std::optional<int> answered = AnswerCommonOption(args[0], arg)) {
            walked.finished = answered;
            break;
        } else if (!take(i)) {
            walked.finished = kStatusUsage;
            break;
        }
    }
    return walked;
}

// A subcommand whose only option is one flag: sets flag when the option is
// that flag, given once; anything else is reported as a usage error.
bool TakeOnlyFlag(const std::vector<std::string> &args, std::size_t i, const char *name, bool &flag);

// A subcommand without options of its own: reports the option as unknown.
bool TakeNoOption(const std::vector<std::string> &args, std::size_t i);

#endif  // FILEVER_COMMAND_OPTIONS_H
