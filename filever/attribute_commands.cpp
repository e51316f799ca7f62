#include "attribute_commands.h"

#include "command_host.h"
#include "field_text.h"
#include "library_answers.h"
#include "operand_text.h"
#include "options.h"
#include "output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The library asks for an attribute with one query block of 1024 bytes
// that holds, one behind the other, the query record (two pointers and a
// 32-bit error offset), the list that names the attribute and the list
// that the reply fills; the value has to fit the rest of the block.
struct QueryRecord {
    void *names;
    void *reply;
    uint32_t errorOffset;
};
constexpr std::size_t kQueryBlockSize = 1024;
// List length, next-entry offset, name length, the name and its NUL.
constexpr std::size_t NameListSize(std::size_t nameLength) { return 4 + 4 + 1 + nameLength + 1; }
// List length, then the entry: next-entry offset, flags, name length, value
// length, the name and its NUL.
constexpr std::size_t ReplyBeforeValue(std::size_t nameLength) { return 4 + 4 + 1 + 1 + 2 + nameLength + 1; }
// The multi-valued header in front of the text: five 16-bit words.
constexpr std::size_t kValueHeaderSize = 10;

// The attributes as the library names them.
constexpr char kEnhancedVersion[] = ".ENHVERSION";
constexpr char kOldVersion[] = ".VERSION";

// The value of the attribute in the multi-valued form the library reads:
// value type 0xFFDF (multi-valued, multi-typed), code page 0, 1 entry, the
// entry's type 0xFFFD (text) and its length, all five 16-bit little-endian
// words, then the text without a NUL. The library takes the text from byte
// 10 on.
std::string MultiValuedValue(std::string_view text) {
    const uint16_t words[] = {0xFFDF, 0, 1, 0xFFFD, static_cast<uint16_t>(text.size())};
    std::string value;
    for (const uint16_t word : words) {
        value += static_cast<char>(word & 0xFF);
        value += static_cast<char>(word >> 8);
    }
    value += text;
    return value;
}

// FILE [TEXT]: the operands behind the options, and --old.
struct AttributeArgs {
    bool old = false;
    std::vector<std::string> operands;
};

// The parsed arguments, or the exit status when the walk ended the command.
std::optional<AttributeArgs> ParseArgs(const std::vector<std::string> &args, int &status) {
    AttributeArgs parsed;
    WalkedArgs walked = WalkOptions(args, [&](std::size_t i) { return TakeOnlyFlag(args, i, "--old", parsed.old); });
    if (walked.finished) {
        status = *walked.finished;
        return std::nullopt;
    }
    parsed.operands = std::move(walked.operands);
    return parsed;
}

// An open regular file. The name is looked at before it is opened, so that
// no FIFO or device is ever opened; the open file is looked at again, so
// that a name replaced meanwhile is refused, and the attribute is then
// written through the open file, so that it reaches the file that was
// looked at or none. Symbolic links are followed, as the library's lookups
// follow them.
class RegularFile {
public:
    explicit RegularFile(const std::string &path) {
        NameInfo named;
        if (DescribeName(path, true, &named) != 0 || named.kind != NameKind::kRegular) {
            why_ = WhyNotOpened(path);
            return;
        }
        if (const int error = file_.OpenFile(path); error != 0) {
            why_ = std::string("cannot open: ") + std::strerror(error);
            return;
        }
        // An open file that cannot be described counts as no regular file.
        NameInfo opened;
        if (file_.Describe(&opened) != 0 || opened.kind != NameKind::kRegular) {
            why_ = NotRegularReason(opened.kind);
            file_.Close();
        }
    }

    const CommandFile &File() const { return file_; }
    const std::string &Why() const { return why_; }

private:
    CommandFile file_;
    std::string why_;
};

// A failure to change an attribute, in words that say what to do.
std::string AttributeFailure(int error) {
    std::string reason = std::strerror(error);
    switch (error) {
    case ENOTSUP:
        return reason + ": the file system keeps no user. attributes; mount it with user attributes "
                        "(the user_xattr option) or keep the file on one that has them";
    case EROFS:
        return reason + ": remount the file system read-write";
    case EACCES:
        return reason + ": only a user who may write the file may change its attributes";
    case EPERM:
        return reason + ": the file may be immutable or append-only (see lsattr), or not yours to change";
    case ENOSPC:
    case EDQUOT:
        return reason + ": no room for the attribute on the file system";
    default:
        return reason;
    }
}

}  // namespace

std::size_t LongestAttributeText(std::size_t nameLength) {
    return kQueryBlockSize - sizeof(QueryRecord) - NameListSize(nameLength) - ReplyBeforeValue(nameLength) -
           kValueHeaderSize;
}

int RunSet(const std::vector<std::string> &args) {
    int status = kStatusOk;
    const std::optional<AttributeArgs> parsed = ParseArgs(args, status);
    if (!parsed)
        return status;
    if (parsed->operands.size() != 2) {
        ReportUsageError("set takes two operands, FILE and TEXT");
        return kStatusUsage;
    }
    const char *attribute = parsed->old ? kOldVersion : kEnhancedVersion;
    const std::string &path = parsed->operands[0];
    const std::optional<std::string> text = TextOf(parsed->operands[1], status);
    if (!text)
        return status;
    const std::size_t longest = LongestAttributeText(std::strlen(attribute));
    if (text->size() > longest) {
        ReportError("set: the text has " + std::to_string(text->size()) + " characters; the library reads back at most " +
                    std::to_string(longest) + " from " + attribute);
        return kStatusUsage;
    }
    const RegularFile file(path);
    if (!file.File().IsOpen()) {
        ReportError(FieldText(path) + ": " + file.Why());
        return kStatusUnreadable;
    }
    const std::string value = MultiValuedValue(*text);
    if (const int error = file.File().SetAttribute(attribute, value.data(), value.size()); error != 0) {
        ReportError(FieldText(path) + ": cannot set " + attribute + ": " + AttributeFailure(error));
        return kStatusUnreadable;
    }
    return kStatusOk;
}

int RunUnset(const std::vector<std::string> &args) {
    int status = kStatusOk;
    const std::optional<AttributeArgs> parsed = ParseArgs(args, status);
    if (!parsed)
        return status;
    if (parsed->operands.size() != 1) {
        ReportUsageError("unset takes one operand, FILE");
        return kStatusUsage;
    }
    const char *attribute = parsed->old ? kOldVersion : kEnhancedVersion;
    const std::string &path = parsed->operands[0];
    const RegularFile file(path);
    if (!file.File().IsOpen()) {
        ReportError(FieldText(path) + ": " + file.Why());
        return kStatusUnreadable;
    }
    if (const int error = file.File().RemoveAttribute(attribute); error != 0) {
        if (error == ENODATA) {
            ReportError(FieldText(path) + ": no " + attribute + " attribute to remove");
            return kStatusNotFound;
        }
        ReportError(FieldText(path) + ": cannot remove " + attribute + ": " + AttributeFailure(error));
        return kStatusUnreadable;
    }
    return kStatusOk;
}
