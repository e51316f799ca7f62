// filever: the version texts of files and whole trees, and the comparison
// and packing of version texts, for scripts.
//
//     filever show [-r] [--json] [-j N] PATH...
//     filever compare A B | prereq A B | pack TEXT | unpack WORD
//     filever --help | -h | --version
//
// The command line is strict: a subcommand, its options (show only, before
// its PATHs, "--" ending them), its operands; anything else is a usage
// error, status 2.
#include "field_text.h"
#include "output.h"
#include "show_command.h"
#include "version_commands.h"
#include "worker_slices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kHelpText[] =
    "Usage: filever show [-r] [--json] [-j N] PATH...\n"
    "       filever compare A B\n"
    "       filever prereq A B\n"
    "       filever pack TEXT\n"
    "       filever unpack WORD\n"
    "       filever --help | -h\n"
    "       filever --version\n"
    "\n"
    "Finds, compares and packs version signatures.\n"
    "\n"
    "  show PATH...    the version text of each file: its version signature, or\n"
    "                  else its VerStamp text. One line per file that has a text\n"
    "                  that parses: PATH, KIND (signature or verstamp), VENDOR,\n"
    "                  REVISION, FILEVERSION and DESCRIPTION, separated by TABs;\n"
    "                  bytes below 0x20, 0x7F and '\\' are written as \\xNN.\n"
    "    -r            also every regular file under each directory PATH, in\n"
    "                  sorted order; links to directories are not followed\n"
    "    --json        one JSON object per file, on a line of its own\n"
    "    -j N          look files up in N worker processes (default: the\n"
    "                  number of processors it may run on, at most 8)\n"
    "    --            ends the options\n"
    "  compare A B     the FVC_* bits of A against B: is A lower, do the\n"
    "                  vendors differ\n"
    "  prereq A B      the same, with equal builds not counted as lower\n"
    "  pack TEXT       the module version word of TEXT, as 0xXXXXXXXX\n"
    "  unpack WORD     MAJOR.MINOR.BUILD and the FVM_* flags of a module version\n"
    "                  word, decimal or 0x-prefixed hexadecimal\n"
    "\n"
    "A, B and TEXT are version texts (\"@#VENDOR:1.2#@ description\", \"1.2\",\n"
    "\"VerStamp: ...\"), or @PATH for the version signature of the file PATH\n"
    "(a file whose name starts with '#' is given as @./#name).\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  nothing found: a file without a version text, or a text that does not\n"
    "     parse; for unpack, a word that holds no version\n"
    "  2  usage error\n"
    "  3  a file that could not be read; over several files, 3 over 1 over 0\n";

int Print(const std::string &text) {
    if (WriteAll(STDOUT_FILENO, text.data(), text.size()))
        return kStatusOk;
    ReportError(std::string("standard output: ") + std::strerror(errno));
    return kStatusUnreadable;
}

// Opens /dev/null on whichever of the standard descriptors a caller left
// closed, so that no file or pipe the command opens takes their place.
void KeepStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            _exit(kStatusUnreadable);
}

int Usage(const std::string &message) {
    ReportUsageError(message);
    return kStatusUsage;
}

// The N of -j: a whole number of at least 1.
std::optional<unsigned> ParseJobs(const std::string &text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0)
        return std::nullopt;
    return value;
}

int Show(const std::vector<std::string> &args) {
    ShowOptions options;
    options.jobs = DefaultWorkers();
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.empty() || arg[0] != '-' || arg == "-")
            break;
        if (arg == "-r") {
            options.recursive = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "-j") {
            const std::optional<unsigned> jobs = i + 1 < args.size() ? ParseJobs(args[i + 1]) : std::nullopt;
            if (!jobs)
                return Usage("show: -j needs a number of worker processes, 1 or more");
            options.jobs = *jobs;
            ++i;
        } else {
            return Usage("show: unknown option: " + FieldText(arg));
        }
    }
    options.paths.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.paths.empty())
        return Usage("show: no PATH given");
    return RunShow(options);
}

}  // namespace

int main(int argc, char *argv[]) {
    KeepStandardDescriptors();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
        return Usage("no subcommand given");
    const std::string &command = args[0];
    const std::size_t operands = args.size() - 1;
    if (command == "--help" || command == "-h")
        return operands == 0 ? Print(kHelpText) : Usage(command + " takes nothing after it");
    if (command == "--version")
        return operands == 0 ? Print("filever " FILEVER_COMMAND_VERSION "\n") : Usage(command + " takes nothing after it");
    if (command == "show")
        return Show(args);
    if (command == "compare" || command == "prereq") {
        if (operands != 2)
            return Usage(command + " takes two operands, A and B");
        return RunCompare(args[1], args[2], command == "prereq");
    }
    if (command == "pack") {
        if (operands != 1)
            return Usage("pack takes one operand, TEXT");
        return RunPack(args[1]);
    }
    if (command == "unpack") {
        if (operands != 1)
            return Usage("unpack takes one operand, WORD");
        return RunUnpack(args[1]);
    }
    if (!command.empty() && command[0] == '-')
        return Usage("unknown option: " + FieldText(command));
    return Usage("unknown subcommand: " + FieldText(command));
}
