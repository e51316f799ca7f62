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

// What a walk over a subcommand's arguments gave.
struct WalkedArgs {
    std::vector<std::string> operands;  // in the order given
    // The exit status when the walk itself ended the command: an option
    // refused (2).
    std::optional<int> finished;
};

// Walks args, where args[0] is the subcommand: calls take(i) for each of
// its options. take may use the argument behind the option as its value by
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
