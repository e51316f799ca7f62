// filever: the version texts of files and whole trees, and the comparison
// and packing of version texts, for scripts.
//
//     filever show [-r | -R] [--shallow] [--part=K/N] [--all] [--missing] [--malformed] [--loose] [--json]
//                  [--hash] [--relative-to=DIR] [-j N] [--no-progress] [--archives] [--depth=N] [--archive-limit=SIZE]
//                  [--archive-memory=SIZE] PATH...
//     filever diff [--archives] [--depth=N] [--archive-limit=SIZE] [--archive-memory=SIZE]
//                  [--all] [--json | --html] [--fail-on=KIND,...] [-j N] OLD NEW
//     filever compare A B | prereq A B | test A OP B | pack TEXT | unpack WORD
//     filever make OPTION... | lint [--json] TEXT... | set [--old] FILE TEXT | unset [--old] FILE
//     filever [SUBCOMMAND] --help | -h | --version
//
// A subcommand comes first; its options may stand anywhere among its
// operands before "--", which ends them. Anything else is a usage error,
// status 2.
#include "attribute_commands.h"
#include "field_text.h"
#include "inventory_paths.h"
#include "lint_command.h"
#include "make_command.h"
#include "marker_text.h"
#include "options.h"
#include "output.h"
#include "diff_command.h"
#include "show_command.h"
#include "subcommand_help.h"
#include "version_commands.h"
#include "worker_threads.h"

#include <decimal_value.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// HelpText joins this first piece to the others, and AnswerCommon hands the joined text to
// SubcommandHelp to pick out one subcommand's part, so a change of headings or indentation here
// can change what "filever show --help" prints. The numbers quoted in the text, such as the
// default depth of 4 and the limit of 4G, are plain characters that no code ties to the values in
// use; they have to be changed together by hand.
constexpr char kHelpText[] =
    "Usage: filever show [-r | -R] [--shallow] [--part=K/N] [--all] [--missing]\n"
    "                    [--malformed] [--loose] [--json] [--hash]\n"
    "                    [--relative-to=DIR] [-j N] [--no-progress] [--archives]\n"
    "                    [--depth=N] [--archive-limit=SIZE] [--archive-memory=SIZE]\n"
    "                    [--sbom=cyclonedx] PATH...\n"
    "       filever diff [--archives] [--depth=N] [--archive-limit=SIZE]\n"
    "                    [--archive-memory=SIZE] [--all] [--json | --html]\n"
    "                    [--fail-on=KIND,...] [-j N] OLD NEW\n"
    "       filever compare A B\n"
    "       filever prereq A B\n"
    "       filever test A OP B\n"
    "       filever pack TEXT\n"
    "       filever unpack WORD\n"
    "       filever make --vendor V --revision R [OPTION...]\n"
    "       filever lint [--json] TEXT...\n"
    "       filever set [--old] FILE TEXT\n"
    "       filever unset [--old] FILE\n"
    "       filever [SUBCOMMAND] --help | -h\n"
    "       filever [SUBCOMMAND] --version\n"
    "\n"
    "Finds, compares, packs, writes and checks version signatures.\n"
    "\n"
    "  show PATH...    the version text of each file: its version signature when\n"
    "                  it parses and is plausible, else the first of its other\n"
    "                  texts that is (VerStamp texts last), else an executable's\n"
    "                  module description. One line per file with an answer:\n"
    "                  PATH, KIND (signature, verstamp or description), VENDOR,\n"
    "                  REVISION, FILEVERSION and DESCRIPTION, separated by TABs;\n"
    "                  bytes below 0x20, 0x7F and '\\' are written as \\xNN. A\n"
    "                  signature is plausible when its vendor is printable ASCII,\n"
    "                  with no '@' followed by '#', and a digit follows its ':'.\n"
    "                  Files without an answer print nothing; the exit status\n"
    "                  tells.\n"
    "    -r            also every regular file under each directory PATH, in\n"
    "                  sorted order; symbolic links met on the way are skipped\n"
    "    -R            the same, following symbolic links (not into a loop)\n"
    "    --shallow     with -r or -R, only the files of each directory PATH itself,\n"
    "                  not those of its subdirectories\n"
    "    --part=K/N    only the K-th of every N files, in the order of the walk,\n"
    "                  so that N runs over the same PATHs share their files\n"
    "    --all         every text of each file, one line each, with WHERE\n"
    "                  (header, .ENHVERSION, bytes or .VERSION) behind PATH;\n"
    "                  a text that does not parse has KIND malformed, one that\n"
    "                  parses but is not plausible KIND unlikely\n"
    "    --missing     one line for every file: also KIND none for each file\n"
    "                  without a text, and the best text, KIND malformed or\n"
    "                  unlikely, of each file whose texts are no answer\n"
    "    --malformed   also that line for each file whose texts are no answer\n"
    "    --loose       take every text that parses as an answer, plausible or not\n"
    "    --json        one JSON object per line, with WHERE and OFFSET too\n"
    "    --hash        also each file's SIZE and SHA256, behind the fields (in\n"
    "                  JSON also its path inside its PATH); every file has a\n"
    "                  line, as with --missing: the JSON lines so made are a\n"
    "                  saved inventory for diff; with --all, every line of a\n"
    "                  file's texts has the file's SIZE and SHA256\n"
    "    --relative-to=DIR\n"
    "                  with --hash, the path inside is each file's path below\n"
    "                  DIR, as show -r --hash DIR gives it; every PATH must be\n"
    "                  DIR or lie below it, by name\n"
    "    --sbom=cyclonedx one CycloneDX 1.6 JSON document instead: a component\n"
    "                  per file with an answer, an archive's members (with\n"
    "                  --archives, within --depth, --archive-limit and\n"
    "                  --archive-memory) inside its own; SOURCE_DATE_EPOCH sets\n"
    "                  its timestamp\n"
    "    -j N          look files up in N worker threads (default: the\n"
    "                  number of processors it may run on, at most 8)\n"
    "    --no-progress no status line on a terminal during long walks\n"
    "    --archives    each regular member of an archive (every format that\n"
    "                  libarchive reads: ZIP, tar, 7-Zip, cpio, ISO 9660, ar and\n"
    "                  .deb, RPM, CAB, LHA, RAR, xar, WARC, and a single\n"
    "                  compressed file) as a file of its own, PATH being\n"
    "                  ARCHIVE:MEMBER with each ':' inside a name written \\x3a,\n"
    "                  instead of the archive itself; PATH - reads standard input\n"
    "    --depth=N     look into archives inside archives N levels deep\n"
    "                  (default: 4; 0 for none)\n"
    "    --archive-limit=SIZE\n"
    "                  decompress at most SIZE bytes per archive, read or\n"
    "                  skipped, with K, M or G for 1024, 1024^2 or 1024^3 bytes\n"
    "                  (default: 4G); the member that reaches it is cut, and the\n"
    "                  rest not read\n"
    "    --archive-memory=SIZE\n"
    "                  hold at most SIZE bytes per worker of nested ZIP and 7-Zip\n"
    "                  archives read whole and of decoders, as their headers\n"
    "                  declare them; more is refused (default: 256M)\n"
    "    --            ends the options\n"
    "  diff OLD NEW    what changed from release OLD to NEW: one line per file,\n"
    "                  KIND, PATH (inside its side), OLD and NEW (VENDOR and\n"
    "                  version), with KIND up, down, vendor, text, unstamped,\n"
    "                  gained, lost, added, removed or same; the counts follow\n"
    "                  on standard error. Each side is a directory (walked as\n"
    "                  show -r walks it), a file, an archive (with --archives)\n"
    "                  or a saved inventory (show --json --hash)\n"
    "    --archives    the members of archives, as show --archives\n"
    "    --depth=N, --archive-limit=SIZE, --archive-memory=SIZE\n"
    "                  the bounds of --archives, as for show\n"
    "    --all         the files that are the same too (KIND same)\n"
    "    --json        one JSON object per pair, then the summary\n"
    "    --html        one self-contained page instead: the counts per kind,\n"
    "                  then the pairs, lowered versions and unstamped files first\n"
    "    --fail-on=KIND,...\n"
    "                  status 1 only for changes of these kinds\n"
    "    -j N          look files up, and read an inventory's lines, in N\n"
    "                  worker threads\n"
    "  compare A B     the FVC_* bits of A against B: is A lower, do the\n"
    "                  vendors differ\n"
    "  prereq A B      the same, with equal builds not counted as lower\n"
    "  test A OP B     whether A OP B holds, told by the exit status alone; OP\n"
    "                  is lt, le, eq, ne, ge or gt. Versions are ordered by\n"
    "                  major, minor, the revision's third part (17 of 4.2.17)\n"
    "                  and build; texts of different vendors are only ne. A\n"
    "                  or B may be a bare version, MAJOR.MINOR[.PART[.BUILD]],\n"
    "                  which has no vendor: its numbers alone are compared\n"
    "  pack TEXT       the module version word of TEXT, as 0xXXXXXXXX\n"
    "  unpack WORD     MAJOR.MINOR.BUILD and the FVM_* flags of a module version\n"
    "                  word, decimal or 0x-prefixed hexadecimal\n"
    "  make            one signature built from these options, checked to read\n"
    "                  back as given (a value that would not is refused):\n"
    "    --vendor V      the vendor (required): at most 31 characters, no ':',\n"
    "                    '#' or '.'\n"
    "    --revision R    MAJOR.MINOR in decimal (required); more parts are\n"
    "                    allowed, with a warning, as nothing but sigview shows them\n"
    "    --description D at most 79 characters\n"
    "    --plain         the plain form: ";
// The help text is kept in pieces, cut where an example signature's "@#"
// or the example "VerStamp:" stands; HelpText puts those markers in at run
// time (marker_text.h). The pieces may lie next to each other in the
// executable without their NULs, which the compiler need not keep, so no
// piece ends with part of a marker: the file scanner finds no example in
// the command, only its own signature.
constexpr char kHelpFromPlainForm[] =
    "V:R#@ D; without it the extended form,\n"
    "                    with these fields:\n"
    "    --date @SECONDS | --date YYYY-MM-DD[Thh:mm[:ss[.fff]]][Z|+hh:mm|-hh:mm]\n"
    "      | --date 'Www Mmm dd hh:mm:ss yyyy'\n"
    "                    the build date: seconds since 1970, an ISO 8601 date or\n"
    "                    date and time (also YYYYMMDDThhmmss; UTC unless an offset\n"
    "                    follows), or the field itself, in UTC (default:\n"
    "                    SOURCE_DATE_EPOCH when set, else now)\n"
    "    --machine M     the build machine, at most 11 characters (default: the\n"
    "                    host name, cut with a warning)\n"
    "    --asd A, --language L, --country C, --build N, --fixpak F\n"
    "                    the ASD feature (11), language and country codes (3),\n"
    "                    build number and FixPak version (11)\n"
    "    --uniprocessor  mark the module uniprocessor\n"
    "    --def           print the line DESCRIPTION '...' of a module-definition\n"
    "                    file instead of the bare text\n"
    "  lint TEXT...    one line per mistake found in each text, OPERAND: FIELD\n"
    "                  \"PART\": WHAT; @PATH checks the text that show reports\n"
    "    --json        one JSON object per operand, with its findings\n"
    "  set FILE TEXT   give FILE the signature TEXT in its .ENHVERSION attribute\n"
    "                  (user..ENHVERSION); the file's bytes stay as they are\n"
    "  unset FILE      remove that attribute\n"
    "    --old         the .VERSION attribute (user..VERSION) instead\n"
    "\n"
    "A, B and TEXT are version texts (\"";
// Stands between the second use of the signature marks and the VerStamp marker. It ends with an
// opening quote, so that the marker HelpText appends next falls inside the quoted example.
constexpr char kHelpFromExamples[] =
    "VENDOR:1.2#@ description\", \"1.2\",\n"
    "\"";
// Begins with the blank that follows the VerStamp marker. The exit status table in it is written
// out by hand, so a change to a status constant or to what a subcommand returns needs a change
// here too.
constexpr char kHelpFromPath[] =
    " ...\"), or @PATH for the version signature of the file PATH\n"
    "(a file whose name starts with '#' is given as @./#name).\n"
    "\n"
    "Options may stand before, between or behind the operands; \"--\" ends them,\n"
    "so that an operand behind it may begin with '-'. Every subcommand takes\n"
    "--help (or -h), which prints its part of this text, and --version.\n"
    "\n"
    "Exit status:\n"
    "  0  success; for show, some file showed a text; for lint, every text clean;\n"
    "     for test, the relation holds; for diff, no differences\n"
    "  1  nothing found: a file without a version text, or a text that does not\n"
    "     parse (for show, no file showed an answer); for unpack, a word that holds no\n"
    "     version; for lint, a finding; for unset, no attribute to remove; for\n"
    "     test, the relation does not hold; for diff, differences (of the\n"
    "     --fail-on kinds)\n"
    "  2  usage error\n"
    "     (for make and set, also a value that they cannot take; for diff, an\n"
    "     inventory that is not one)\n"
    "  3  a file that could not be read, or whose attribute could not be\n"
    "     changed; over several files, 3 wins\n"
    "  4  for test, a side without a version: an operand that is no version,\n"
    "     or a file named by @PATH without a signature\n";

// The help text, its pieces joined again with the markers between them.
std::string HelpText() {
    // The marks go in twice, once before the plain form of make and once before the example
    // signature near the end; the VerStamp marker goes in once.
    const auto marks = marker_text::SignatureMarks();
    const auto verStamp = marker_text::VerStamp();
    // Each piece is taken as a C string, up to its first NUL, so a piece must not hold a NUL of
    // its own or the rest of it would be lost. The order of the appends is the order of the text:
    // a marker, then the piece that was cut behind it.
    std::string text(kHelpText);
    text.append(marks.View()).append(kHelpFromPlainForm);
    text.append(marks.View()).append(kHelpFromExamples);
    text.append(verStamp.View()).append(kHelpFromPath);
    return text;
}

// The version macro has to expand to a string literal, since the three parts are joined at compile
// time. What Print returns becomes the exit status.
int PrintVersion() { return Print("filever " FILEVER_COMMAND_VERSION "\n"); }

// --help and --version among a subcommand's options: its part of the help
// text, or the version.
int AnswerCommon(const std::string &subcommand, CommonOption option) {
    // The version is the same for every subcommand, so the subcommand's name matters only for the
    // help text below.
    if (option == CommonOption::kVersion)
        return PrintVersion();
    // Held in a variable because it serves twice: as the text that the part is taken from, and as
    // the fallback.
    const std::string help = HelpText();
    // When SubcommandHelp finds no part for the name, the whole help text is printed instead, so
    // the user still gets an answer.
    return Print(SubcommandHelp(help, subcommand).value_or(help));
}

// Opens /dev/null on whichever of the standard descriptors a caller left
// closed, so that no file or pipe the command opens takes their place.
void KeepStandardDescriptors() {
    // The order 0, 1, 2 matters. open gives the lowest free descriptor, and by the time fd is
    // tested all lower ones are open, so a closed fd is exactly the number that open returns: with
    // 0 open and 1 closed it returns 1. Any other result, -1 included, means the slot could not be
    // filled, and the process ends at once, with no message, as standard error itself may be
    // closed. O_RDWR lets the one call serve for input and for output.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            _exit(kStatusUnreadable);
}

// Returns the status so that a caller with an exit status to give can report and return in one
// statement. The callers that answer with a bool, an optional or a BoundTaken drop the value and
// signal the failure in their own way.
int Usage(const std::string &message) {
    // Only reports; nothing here ends the process, so each caller must stop by itself after the
    // call.
    ReportUsageError(message);
    return kStatusUsage;
}

// The value of 1 to 18 decimal digits, which cannot overflow; nothing for
// any other text.
std::optional<uint64_t> DecimalDigits(std::string_view text) {
    // The largest value of 18 digits, 999999999999999999, is well below UINT64_MAX (about 1.8 *
    // 10^19), so the limit passed along never comes into play. The length counts leading zeros
    // too: a 1 behind eighteen zeros is refused, although its value is small.
    return text.size() <= 18 ? DecimalValue(text, UINT64_MAX) : std::nullopt;
}

// The N of -j: a whole number of at least 1.
std::optional<unsigned> ParseJobs(const std::string &text) {
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, while ten digits might not
    // (4294967296 is one too many). That is why the bound is tighter than that of DecimalDigits
    // and why the cast below loses nothing.
    const std::optional<uint64_t> value = text.size() <= 9 ? DecimalDigits(text) : std::nullopt;
    // Zero is refused here, so a caller that gets a number has at least one worker.
    if (!value || *value == 0)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

// The value of an option NAME that takes one: behind "NAME=" in arg, or the
// argument after NAME, which i then steps over; empty when NAME ends the
// command line. Call it only when arg is NAME or begins with "NAME=".
std::string OptionValue(const std::vector<std::string> &args, std::size_t &i, std::string_view name) {
    // A reference into args, which is const here, so it stays valid when i moves on below.
    const std::string &arg = args[i];
    // By the precondition, a longer arg has '=' right behind the name, and the value starts one
    // further on: for "--depth=3" and the 7 characters of "--depth", substr(8) is "3". "--depth="
    // gives the empty string, as substr may start at the very end, and does not take the next
    // argument instead.
    if (arg.size() > name.size())
        return arg.substr(name.size() + 1);
    // The next argument is taken whatever it looks like, even one that begins with '-': in
    // "--depth --all" the value is "--all", which then fails as a number. Moving i keeps the walk
    // from reading the value a second time as an option or operand.
    return i + 1 < args.size() ? args[++i] : std::string();
}

// Whether arg is the option NAME, alone or with "=VALUE".
bool IsOption(const std::string &arg, std::string_view name) {
    // The character behind the name is looked at only when arg is longer, and it must be '=', so
    // "--depths" is not taken for "--depth". This is what makes the precondition of OptionValue
    // hold.
    return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

// The -j of a subcommand, its N the argument behind it: takes it into jobs
// and steps i over it, or reports the usage error and returns false.
bool TakeJobs(const std::string &command, const std::vector<std::string> &args, std::size_t &i, unsigned &jobs) {
    // Only the separate form is known: show and diff call this when the argument is exactly "-j",
    // so "-j4" does not get here. A missing N and a bad one end in the same report.
    const std::optional<unsigned> n = i + 1 < args.size() ? ParseJobs(args[i + 1]) : std::nullopt;
    if (!n) {
        Usage(command + ": -j needs a number of worker threads, 1 or more");
        return false;
    }
    // Written only once N is known to be good; until then jobs keeps the default that the caller
    // put there.
    jobs = *n;
    // Leaves i on N itself, the last argument used, as OptionValue does for a value in an argument
    // of its own.
    ++i;
    return true;
}

// The SIZE of --archive-limit: a whole number of bytes, at least 1, with K,
// M or G (either case) behind it for that many KiB, MiB or GiB.
std::optional<uint64_t> ParseSize(std::string_view text) {
    // The unit is kept as a shift, and 0 stands for no unit: 10, 20 and 30 multiply by 1024,
    // 1024^2 and 1024^3.
    unsigned shift = 0;
    // back() must not be called on an empty view. An empty text goes on to DecimalDigits, which
    // has no value for it.
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
    }
    // Only a letter that the switch knew is cut off. Any other stays in the text and makes the
    // number fail, as in "5T", and a letter alone, "K", leaves an empty text that fails as well.
    if (shift != 0)
        text.remove_suffix(1);
    const std::optional<uint64_t> value = DecimalDigits(text);
    // The bound is tested before the shift, so that no bits are lost at the top. With G,
    // UINT64_MAX >> 30 is 17179869183: "17179869183G" is accepted, and "17179869184G", which would
    // be 2^64, is refused. Without a unit the bound is UINT64_MAX itself and excludes nothing.
    if (!value || *value == 0 || *value > (UINT64_MAX >> shift))
        return std::nullopt;
    // For "4G" this is 4 << 30, or 4294967296 bytes.
    return *value << shift;
}

// Whether an argument was one of the bounds of --archives.
enum class BoundTaken { kNone, kTaken, kWrong };

// The bounds of --archives, which show and diff take alike: --archive-limit,
// --archive-memory and --depth, each with its value, taken into bounds; a
// wrong value is reported as a usage error of command.
BoundTaken TakeArchiveBound(const std::string &command, const std::vector<std::string> &args, std::size_t &i,
                            ArchiveBounds &bounds) {
    // With kNone neither i nor bounds has changed, so the caller can go on and treat the argument
    // as something else. With kWrong the report is already made, and the caller must not add
    // another.
    const std::string &arg = args[i];
    // Each name is paired with the address of the field it sets in the caller's bounds, so one
    // loop body reads both sizes and the assignment through the pointer stores the result.
    const std::pair<const char *, uint64_t *> sizes[] = {{"--archive-limit", &bounds.limit},
                                                         {"--archive-memory", &bounds.memory}};
    for (const auto &[name, size] : sizes) {
        if (!IsOption(arg, name))
            continue;
        // OptionValue may move i, so it may be called only after IsOption has matched and only
        // once per option.
        const std::optional<uint64_t> value = ParseSize(OptionValue(args, i, name));
        if (!value) {
            Usage(command + ": " + name + " needs a number of bytes, 1 or more, with K, M or G for KiB, MiB or GiB");
            return BoundTaken::kWrong;
        }
        *size = *value;
        return BoundTaken::kTaken;
    }
    // Depth stands apart from the sizes because it takes no unit and may be 0, which looks into no
    // nested archives.
    if (!IsOption(arg, "--depth"))
        return BoundTaken::kNone;
    // A "--depth" that ends the command line gives an empty value, which DecimalDigits refuses
    // like any other text without digits.
    const std::optional<uint64_t> depth = DecimalDigits(OptionValue(args, i, "--depth"));
    if (!depth || *depth > kMaxArchiveDepth) {
        Usage(command + ": --depth needs a number of levels, 0 to " + std::to_string(kMaxArchiveDepth));
        return BoundTaken::kWrong;
    }
    // The cast comes after the check, so the value is at most kMaxArchiveDepth.
    bounds.depth = static_cast<unsigned>(*depth);
    return BoundTaken::kTaken;
}

// The K/N of --part: two numbers, 1 <= K <= N; takes them into options, or
// reports the usage error and returns false.
bool TakePart(const std::string &value, ShowOptions &options) {
    // The first slash divides the text. In "2/3/4" the second half is "3/4", which is no number,
    // so a second slash is refused without a test of its own.
    const std::size_t slash = value.find('/');
    const std::optional<uint64_t> part = DecimalDigits(std::string_view(value).substr(0, slash));
    // The test for npos is needed: npos + 1 wraps to 0, so without it a text with no slash would
    // be read whole as N too, and "3" would pass as 3/3.
    const std::optional<uint64_t> parts =
        slash == std::string::npos ? std::nullopt : DecimalDigits(std::string_view(value).substr(slash + 1));
    // K of at least 1 and at most N also rules out an N of 0, so parts is never set to 0 here.
    if (!part || !parts || *part == 0 || *part > *parts) {
        Usage("show: --part needs K/N, two numbers with 1 <= K <= N");
        return false;
    }
    // Both fields are set together and only after all checks, so a bad value leaves the options as
    // they were.
    options.part = *part;
    options.parts = *parts;
    return true;
}

// Reads the options of show in one walk, then checks what depends on the operands or on several
// options together, and only then runs the command. Since options may stand behind operands, those
// checks cannot be made during the walk. The callback handles the option at args[i], moves i when
// it uses a further argument, and returns false once it has reported an error.
int Show(const std::vector<std::string> &args) {
    ShowOptions options;
    // Set before the walk, so that a -j on the command line replaces it.
    options.jobs = DefaultWorkers();
    WalkedArgs walked = WalkOptions(args, [&](std::size_t &i) {
        const std::string &arg = args[i];
        if (arg == "-r") {
            // -r and -R write the same field, so when both are given the later one wins.
            options.walk = WalkMode::kSkipLinks;
        } else if (arg == "-R") {
            options.walk = WalkMode::kFollowLinks;
        } else if (arg == "--shallow") {
            options.shallow = true;
        } else if (IsOption(arg, "--part")) {
            if (!TakePart(OptionValue(args, i, "--part"), options))
                return false;
        } else if (IsOption(arg, "--relative-to")) {
            options.relativeTo = OptionValue(args, i, "--relative-to");
            // An empty directory is refused because an empty relativeTo means "not given" in the
            // checks after the walk.
            if (options.relativeTo.empty()) {
                Usage("show: --relative-to needs a directory");
                return false;
            }
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--missing") {
            options.missing = true;
        } else if (arg == "--malformed") {
            options.malformed = true;
        } else if (arg == "--loose") {
            options.loose = true;
        } else if (arg == "--no-progress") {
            options.noProgress = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--archives") {
            options.archives = true;
        } else if (arg == "--hash") {
            options.hash = true;
        } else if (arg == "--sbom=cyclonedx") {
            // The exact form has to be tested before the branch below, whose prefix test would
            // match it too.
            options.sbom = true;
        } else if (arg.starts_with("--sbom")) {
            // Catches whatever else begins with "--sbom", such as the bare option or another
            // format, to name the one accepted form rather than call the option unknown.
            Usage("show: --sbom takes one format: --sbom=cyclonedx");
            return false;
        } else if (arg == "-j") {
            if (!TakeJobs("show", args, i, options.jobs))
                return false;
        } else if (const BoundTaken taken = TakeArchiveBound("show", args, i, options.archiveBounds);
                   taken != BoundTaken::kNone) {
            // Both outcomes that get here have used the argument; kWrong has also reported it, so
            // false is passed on without another message.
            return taken == BoundTaken::kTaken;
        } else {
            Usage("show: unknown option: " + FieldText(arg));
            return false;
        }
        return true;
    });
    // Holds an exit status when the walk has already settled the run. It must be looked at before
    // the operands, or a run that is over would also be told that no PATH was given.
    if (walked.finished)
        return *walked.finished;
    // Moved rather than copied; walked is not used after this.
    options.paths = std::move(walked.operands);
    if (options.paths.empty())
        return Usage("show: no PATH given");
    // Every PATH is checked before any file is looked up, so one that lies outside DIR stops the
    // run before it prints a line.
    for (const std::string &path : options.paths) {
        if (!options.relativeTo.empty() && !LiesUnder(path, options.relativeTo))
            return Usage("show: " + FieldText(path) + " is not under --relative-to " + FieldText(options.relativeTo));
    }
    // These options shape or select the lines of the ordinary output, which a single document has
    // no place for. --part=1/1 passes, as parts is then 1 and no file is left out.
    if (options.sbom && (options.all || options.json || options.missing || options.malformed || options.shallow ||
                         options.parts > 1 || !options.relativeTo.empty()))
        return Usage("show: --sbom=cyclonedx takes -r, -R, --archives, --depth, --archive-limit, --archive-memory, "
                     "--hash, --loose and -j, no other form");
    return RunShow(options);
}

// Built like Show: the walk fills the options, and the number of operands and the clash of --json
// with --html are checked after it, when the order of the arguments no longer matters.
int Diff(const std::vector<std::string> &args) {
    DiffOptions options;
    options.jobs = DefaultWorkers();
    WalkedArgs walked = WalkOptions(args, [&](std::size_t &i) {
        const std::string &arg = args[i];
        if (arg == "--archives") {
            options.archives = true;
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--html") {
            options.html = true;
        } else if (IsOption(arg, "--fail-on")) {
            const std::string list = OptionValue(args, i, "--fail-on");
            std::string wrong;
            // Emptied first, so that a repeated --fail-on replaces the earlier list instead of
            // adding to it.
            options.failOn.clear();
            // On failure, wrong holds the name to be quoted in the message.
            if (!ParseChangeKinds(list, options.failOn, wrong)) {
                Usage("diff: --fail-on: unknown kind: " + Quoted(wrong) +
                      " (up, down, vendor, text, unstamped, gained, lost, added or removed)");
                return false;
            }
        } else if (arg == "-j") {
            if (!TakeJobs("diff", args, i, options.jobs))
                return false;
        } else if (const BoundTaken taken = TakeArchiveBound("diff", args, i, options.archiveBounds);
                   taken != BoundTaken::kNone) {
            return taken == BoundTaken::kTaken;
        } else {
            Usage("diff: unknown option: " + FieldText(arg));
            return false;
        }
        return true;
    });
    if (walked.finished)
        return *walked.finished;
    // Exactly two: a third operand is an error rather than ignored.
    if (walked.operands.size() != 2)
        return Usage("diff takes two operands, OLD and NEW");
    if (options.html && options.json)
        return Usage("diff: --html and --json do not go together");
    // The order of the operands gives the direction of the comparison: the first is OLD, the
    // second NEW.
    options.oldSide = walked.operands[0];
    options.newSide = walked.operands[1];
    return RunDiff(options);
}

// compare, prereq, test, pack and unpack, which take operands alone.
int RunVersionCommand(const std::string &command, const std::vector<std::string> &operands) {
    // The two differ only in the flag passed on, which is true for prereq.
    if (command == "compare" || command == "prereq") {
        if (operands.size() != 2)
            return Usage(command + " takes two operands, A and B");
        return RunCompare(operands[0], operands[1], command == "prereq");
    }
    if (command == "test") {
        if (operands.size() != 3)
            return Usage("test takes three operands, A OP B");
        // The operator is resolved before either side is handed on, so a misspelt one is a usage
        // error, status 2, even when A or B is no version.
        const std::optional<Relation> relation = RelationNamed(operands[1]);
        if (!relation)
            return Usage("test: unknown operator: " + FieldText(operands[1]) + " (lt, le, eq, ne, ge or gt)");
        return RunTest(operands[0], *relation, operands[2]);
    }
    // Only pack and unpack are left at this point, as main passes in just five names. A name added
    // to the list in main without a branch above would be run as unpack.
    if (operands.size() != 1)
        return Usage(command == "pack" ? "pack takes one operand, TEXT" : "unpack takes one operand, WORD");
    return command == "pack" ? RunPack(operands[0]) : RunUnpack(operands[0]);
}

}  // namespace

int main(int argc, char *argv[]) {
    // Has to come before anything that may open a file or pipe or print. Otherwise, with
    // descriptor 1 closed, the first file opened would get number 1 and the output would be
    // written into it.
    KeepStandardDescriptors();
    // Skips the program name. argc may be 0, and then the range is empty instead of starting
    // behind its own end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
        return Usage("no subcommand given");
    // Safe to index only after the test for an empty list above. The whole of args, this name
    // included, is what the subcommands receive.
    const std::string &command = args[0];
    // Before a subcommand, help and version must stand alone: "filever --help show" is a usage
    // error, while "filever show --help" is answered through AnswerCommon.
    if (command == "--help" || command == "-h")
        return args.size() == 1 ? Print(HelpText()) : Usage(command + " takes nothing after it");
    if (command == "--version")
        return args.size() == 1 ? PrintVersion() : Usage(command + " takes nothing after it");
    // Has to come before the dispatch below, because the subcommands meet --help and --version
    // while they walk their options and need the answer function by then.
    AnswerCommonOptionsWith(AnswerCommon);
    if (command == "show")
        return Show(args);
    if (command == "diff")
        return Diff(args);
    if (command == "compare" || command == "prereq" || command == "test" || command == "pack" ||
        command == "unpack") {
        // These five take operands alone. The callback gets i by value, since there is no option
        // value to step over.
        const WalkedArgs walked = WalkOptions(args, [&](std::size_t i) { return TakeNoOption(args, i); });
        return walked.finished ? *walked.finished : RunVersionCommand(command, walked.operands);
    }
    if (command == "make")
        return RunMake(args);
    if (command == "lint")
        return RunLint(args);
    if (command == "set")
        return RunSet(args);
    if (command == "unset")
        return RunUnset(args);
    // Only chooses between two messages, both with status 2: "-x" is called an unknown option. An
    // empty first argument has no first character to look at and is reported as an unknown
    // subcommand.
    if (!command.empty() && command[0] == '-')
        return Usage("unknown option: " + FieldText(command));
    return Usage("unknown subcommand: " + FieldText(command));
}
