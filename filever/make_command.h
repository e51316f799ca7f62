// filever make: one version text built from options, checked to read back
// as given and to be clean.
#ifndef FILEVER_COMMAND_MAKE_COMMAND_H
#define FILEVER_COMMAND_MAKE_COMMAND_H

#include <string>
#include <vector>

// args[0] is "make"; the rest are its options. Returns the exit status.
int RunMake(const std::vector<std::string> &args);

#endif  // FILEVER_COMMAND_MAKE_COMMAND_H
