// The show command's answer for a file against the library's: whenever
// FileVerGetVersionStringFromFileCtx finds a text that parses, LookUpFile
// answers with that same text when it is plausible, and in a context of the
// loose rule always, with the file's attributes and without. And
// LookUpStream on the file's bytes gives LookUpFile's answer for the file
// without attributes, but where the stream's one pass has gone by the
// module description before the new header pointed to it.
//
// Input: a 16-bit little-endian piece size less one, a 16-bit position and
// a byte n (n times 1024 zero bytes are put in at that position, as in
// fuzz_stream, so that short inputs reach behind the stream's first bytes),
// a byte for the length plus one of the .ENHVERSION value and one for that
// of the .VERSION value (0: no such attribute), those values as the
// attributes hold them (five 16-bit words, then the text), then the bytes.
// The file is a real one, in a scratch directory of its own; attributes are
// set where its file system keeps user attributes.
#include "description_passed.h"
#include "fuzz_check.h"
#include "library_answers.h"
#include "memory_stream.h"
#include "same_answer.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <filever.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The library's answer, when it parses and is plausible, is show's; when it
// parses, it is the answer of a context of the loose rule.
void CheckShowAnswersAsTheLibrary(FILEVERCONTEXT &context, FILEVERCONTEXT &loose, const std::string &path) {
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    if (FileVerGetVersionStringFromFileCtx(&context, path.c_str(), buffer, &size) != FILEVER_OK)
        return;
    const FileAnswer loosely = LookUpFile(loose, path);
    FUZZ_CHECK(loosely.outcome == Outcome::kFound && loosely.code == FILEVER_OK);
    FUZZ_CHECK(loosely.hasText && loosely.text == buffer);
    const FILEVERTEXT text{FILEVER_SOURCE_BYTES, static_cast<uint32_t>(strnlen(buffer, sizeof buffer)), 0, buffer};
    FILEVERANSWER judged;
    FileVerJudgeText(&text, &judged);
    const FileAnswer shown = LookUpFile(context, path);
    if (judged.ulKind == FILEVER_KIND_UNLIKELY) {
        FUZZ_CHECK(!(shown.outcome == Outcome::kFound && shown.text == buffer));
        return;
    }
    FUZZ_CHECK(shown.outcome == Outcome::kFound && shown.code == FILEVER_OK);
    FUZZ_CHECK(shown.hasText && shown.text == buffer);
}

// The next `length` bytes of the input, or as many as there are.
std::string_view Take(std::string_view &input, std::size_t length) {
    const std::string_view taken = input.substr(0, length);
    input.remove_prefix(taken.size());
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 7)
        return 0;
    static FILEVERCONTEXT context, loose;
    static const bool initialised = FileVerInitContext(&context) == FILEVER_OK &&
                                    FileVerInitContext(&loose) == FILEVER_OK &&
                                    FileVerSetAnswerRule(&loose, FILEVER_RULE_LOOSE) == FILEVER_OK;
    FUZZ_CHECK(initialised);
    static const TempDir scratch;
    static const std::string path = scratch / "answer.bin";

    const std::size_t piece = (data[0] | std::size_t{data[1]} << 8) + 1;
    const std::size_t gapAt = data[2] | std::size_t{data[3]} << 8;
    std::string_view input(reinterpret_cast<const char *>(data) + 7, size - 7);
    std::optional<std::string_view> enhVersion, version;
    if (data[5] != 0)
        enhVersion = Take(input, data[5] - 1u);
    if (data[6] != 0)
        version = Take(input, data[6] - 1u);
    std::string bytes(input);
    bytes.insert(std::min(gapAt, bytes.size()), std::size_t{data[4]} * 1024, '\0');

    // A new file each time: one written over would keep the attributes of
    // the input before.
    unlink(path.c_str());
    scratch.Write("answer.bin", bytes);
    const FileAnswer bare = LookUpFile(context, path);
    if (!DescriptionPassed(bytes)) {
        MemoryStream stream{bytes, piece};
        FUZZ_CHECK(SameAnswer(LookUpStream(context, MemoryStream::Read, &stream), bare));
        FUZZ_CHECK(stream.callsAfterOver == 0);
    }
    CheckShowAnswersAsTheLibrary(context, loose, path);

    bool attributed = false;
    if (enhVersion)
        attributed = SetUserAttribute(path, ".ENHVERSION", std::string(*enhVersion)) || attributed;
    if (version)
        attributed = SetUserAttribute(path, ".VERSION", std::string(*version)) || attributed;
    if (attributed)
        CheckShowAnswersAsTheLibrary(context, loose, path);
    return 0;
}
