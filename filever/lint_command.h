// filever lint: the mistakes in version texts, one line per finding.
#ifndef FILEVER_COMMAND_LINT_COMMAND_H
#define FILEVER_COMMAND_LINT_COMMAND_H

#include <string>
#include <vector>

// args[0] is "lint": [--json] [--] TEXT|@PATH... Returns the exit status:
// 0 when every text is clean, 1 when anything was found, 3 for a file that
// could not be read, the worst over all operands.
int RunLint(const std::vector<std::string> &args);

#endif  // FILEVER_COMMAND_LINT_COMMAND_H
