// The help of one subcommand, cut from the command's help text, so that
// each subcommand's part of it is written once.
#ifndef FILEVER_COMMAND_SUBCOMMAND_HELP_H
#define FILEVER_COMMAND_SUBCOMMAND_HELP_H

#include <optional>
#include <string>
#include <string_view>

// The help of the subcommand, from the command's whole help text: its
// lines of the usage, its entry with its options, the paragraph on the
// operands when it takes version texts, and the paragraphs behind that,
// which hold for every subcommand. compare and prereq, and set and unset,
// whose entries speak of each other, share theirs. Nothing for a name that
// is no subcommand.
//
// The help text is paragraphs between blank lines: the usage, whose lines
// are "Usage: " or seven blanks, then "filever NAME ...", each perhaps
// continued on lines of more blanks; what the command does; the entries,
// each a line of two blanks and NAME, continued and followed by its options
// on lines of more blanks; the operands; the rest.
std::optional<std::string> SubcommandHelp(std::string_view help, std::string_view subcommand);

#endif  // FILEVER_COMMAND_SUBCOMMAND_HELP_H
