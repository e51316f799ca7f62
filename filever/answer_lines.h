// The lines of the show command's answers, appended to a string for the
// caller to write out: the text form, TAB-separated fields with their bytes
// escaped, and the JSON form, one object per line.
#ifndef FILEVER_COMMAND_ANSWER_LINES_H
#define FILEVER_COMMAND_ANSWER_LINES_H

#include <cstdint>
#include <string>

struct ContentDigest;
struct FileAnswer;
struct MemberName;

// What a line is about: a file of the list, or a member of an archive.
struct Subject {
    std::string path;                    // the JSON path; for a member ARCHIVE:MEMBER
    std::string column;                  // the path as the human form and messages write it, escaped
    const MemberName *member = nullptr;  // a member's archive and name
    // With --hash: the path inside its side (inventory_paths.h), and the
    // digest of its bytes once they are read.
    std::string inside;
    const ContentDigest *digest = nullptr;
};

// Where a text lies, as the WHERE of show --all names it: "header",
// ".ENHVERSION", "bytes" (both "@#" and "VerStamp:" texts) or ".VERSION";
// null for another source.
const char *WhereName(uint32_t source);

// Whether a text of the source has an offset: one among the file's bytes.
bool HasOffset(uint32_t source);

// The column of a path: escaped as a field; with --archives (names) each
// name escaped as in an archive's path, so that ':' parts only names.
std::string PathColumn(const std::string &path, bool names);
// The column of a member: the names of its archives and its own, each so
// escaped, joined by ':'.
std::string MemberColumn(const MemberName &member);

// One line of the human form: the path column (escaped), with --all WHERE,
// then the fields; with a digest, SIZE and SHA256 behind them (empty when
// the bytes could not all be read).
void AppendLine(std::string &out, const std::string &column, const FileAnswer &answer, bool withWhere,
                const ContentDigest *digest = nullptr);

// One JSON object per file, or per text with --all, on a line of its own; a
// member's also names its archive, the chain of archives from the outside
// in ("archives") and the member. error is the "error"
// member for an answer that is not found; with missingAsNone, the kind of a
// file without a text is "none" rather than null. A subject with a digest
// adds "inside", "size" and "sha256" (the last two null when the bytes could
// not all be read).
void AppendJsonLine(std::string &out, const Subject &subject, const FileAnswer &answer, const std::string &error,
                    bool missingAsNone);

#endif  // FILEVER_COMMAND_ANSWER_LINES_H
