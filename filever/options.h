// The options of a subcommand: the arguments that begin with '-', up to the
// first operand ("-" alone is an operand) or up to "--", which ends them.
#ifndef FILEVER_COMMAND_OPTIONS_H
#define FILEVER_COMMAND_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Calls take(i) for each option of args, where args[0] is the subcommand.
// take may use the argument behind the option as its value by advancing i;
// it returns false when the option is wrong (after reporting it). The index
// of the first operand, or nothing when take refused an option.
template <class Take>
std::optional<std::size_t> WalkOptions(const std::vector<std::string> &args, Take take) {
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            return i + 1;
        if (arg.empty() || arg[0] != '-' || arg == "-")
            break;
        if (!take(i))
            return std::nullopt;
    }
    return i;
}

// A subcommand whose only option is one flag: sets flag when the option is
// that flag, given once; anything else is reported as a usage error.
bool TakeOnlyFlag(const std::vector<std::string> &args, std::size_t i, const char *name, bool &flag);

#endif  // FILEVER_COMMAND_OPTIONS_H
