/*
 * Parses a version text with the library first, then walks the same text field by field and turns
 * what it notices into findings for the caller's callback. The constructor of Linter fills the
 * record, the parser's code and the packed module version word. Run then starts the walk, which
 * goes from Signature down to Description and records a span for the fields it passes.
 * ControlBytes and Placeholders use those spans to name the field of a position, so they must run
 * after the walk. A refusal is held apart from the other findings and goes in front of them.
 * FileVerLintVersionString has the whole list before it makes the first callback.
 */
#include "text_lint.h"

#include "date_field.h"
#include "marker_text.h"
#include "shown_text.h"
#include "signature_rooms.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <initializer_list>

namespace text_lint {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsControl(char c) {
    // Where char is signed, a byte of 0x80 and above is negative and would pass the test below
    // 0x20; the cast keeps such bytes out. TAB, CR and LF do count as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The conversions of a date format that a build leaves in a text when it
// never ran it through date or strftime.
constexpr std::string_view kDateConversions = "aAbBcCdDeFgGhHIjmMpRsSTuUVwWxXyYzZ";

// The length of a name of letters, digits and '_' at `at`.
std::size_t NameLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return end - at;
}

// The length of a placeholder that begins at `at`, 0 when none does:
// $(NAME), ${NAME}, %NAME%, @NAME@, or a date conversion such as %F.
std::size_t PlaceholderAt(std::string_view text, std::size_t at) {
    // Reads text[at] without a check, so `at` must lie inside the text; the positions behind it
    // are tested before they are read.
    const char c = text[at];
    if (c == '$' && at + 1 < text.size() && (text[at + 1] == '(' || text[at + 1] == '{')) {
        const char close = text[at + 1] == '(' ? ')' : '}';
        const std::size_t name = NameLength(text, at + 2);
        // An empty name or a missing closing character is no placeholder. "$(VER)" has a name of 3
        // and gives 6: the name, the two opening characters and the closing one.
        if (name > 0 && at + 2 + name < text.size() && text[at + 2 + name] == close)
            return name + 3;
        return 0;
    }
    if (c == '%' || c == '@') {
        const std::size_t name = NameLength(text, at + 1);
        if (name > 0 && at + 1 + name < text.size() && text[at + 1 + name] == c)
            return name + 2;
        // Tried after the named form, so "%F%" is a name of length 3 and "%F " is a date
        // conversion of length 2. A named form has at least 3 characters, and Placeholders tells
        // the two kinds apart by that length.
        if (c == '%' && at + 1 < text.size() && kDateConversions.find(text[at + 1]) != npos)
            return 2;
    }
    return 0;
}

// A number of the text that the module version word does not keep.
struct WrappedNumber {
    const char *name;  // "major", "minor" or "build"
    uint32_t value;    // the record's number, unsigned as show and compare take it
    uint32_t most;     // the largest number the word's field holds
};

// The module version word of a text, and the numbers of the text that it
// does not hold whole. The word keeps each number in a field of a few bits
// (FVM_*_MASK), so a larger number comes back from it as another one;
// whether a number fits is told by unpacking the word again and comparing
// it with the text's record.
struct ModuleWord {
    uint32_t code = FILEVER_OK;  // the packing's code; the rest is meaningful with 0
    uint32_t word = 0;
    MODULEVERINFO unpacked{};            // the word unpacked again
    std::vector<WrappedNumber> wrapped;  // in the order major, minor, build
};

// The record must come from the same text, since its numbers are the ones compared with the
// word's. A failure of either library call leaves its code in the result and the wrapped list
// empty.
ModuleWord PackText(const char *text, const FILEVERINFO &record) {
    ModuleWord packed;
    packed.code = FileVerCreateModuleVersion(text, &packed.word);
    if (packed.code == FILEVER_OK)
        packed.code = FileVerParseModuleVersion(packed.word, FILEVER_INFO_LEVEL, &packed.unpacked);
    if (packed.code != FILEVER_OK)
        return packed;
    // A field's mask shifted down to bit 0 is also the largest number the field holds. The build's
    // mask is taken unshifted. A major of 300 given and 44 kept differ, so major is listed with
    // 300 and its limit of 255.
    const struct {
        const char *name;
        uint32_t given, kept, most;
    } numbers[] = {
        {"major", record.ulMajor, packed.unpacked.ulMajor, FVM_MAJOR_MASK >> FVM_MAJOR_SHIFT},
        {"minor", record.ulMinor, packed.unpacked.ulMinor, FVM_MINOR_MASK >> FVM_MINOR_SHIFT},
        {"build", record.ulBuild, packed.unpacked.ulBuild, FVM_BUILD_MASK},
    };
    for (const auto &number : numbers)
        if (number.given != number.kept)
            packed.wrapped.push_back({number.name, number.given, number.most});
    return packed;
}

// "major 300 does not fit the module version word, which holds 0 to 255: it
// packs to 0x802C0020, which unpacks as 44.1.0".
std::string WrappedText(const WrappedNumber &number, const ModuleWord &packed) {
    return std::string(number.name) + " " + std::to_string(number.value) +
           " does not fit the module version word, which holds 0 to " + std::to_string(number.most) +
           ": it packs to " + WordText(packed.word) + ", which unpacks as " + UnpackedText(packed.unpacked);
}

struct Span {
    const char *field;
    std::string_view text;  // a view into the text checked
};

// Walks a text as the parser does, keeping where each field lies, and
// judges each field on the way.
class Linter {
public:
    // The library needs a NUL behind the text, which a view does not promise, so it gets the owned
    // copy. The walk and the spans use the caller's view, which must outlive this object. Packing
    // is skipped for a text that does not parse, because there is no record to compare the word
    // with.
    explicit Linter(std::string_view text) : text_(text), owned_(text) {
        code_ = FileVerParseVersionString(owned_.c_str(), FILEVER_INFO_LEVEL, &record_);
        if (code_ == FILEVER_OK)
            packed_ = PackText(owned_.c_str(), record_);
    }

    // Meant to be called once for an object: the spans and findings are members and add up during
    // the walk.
    std::vector<Finding> Run() {
        if (text_.empty()) {
            findings_.push_back({FILEVER_LINT_REFUSED, "text", std::nullopt, "empty: not a version text"});
            return findings_;
        }
        if (text_.starts_with(marker_text::VerStamp().View())) {
            Mark("text", text_);
            if (code_ != FILEVER_OK)
                Refuse("text", std::nullopt, "a VerStamp text that does not parse");
            Wrapped({"major", "minor", "build"}, "text", std::nullopt);
        } else {
            Signature();
        }
        // Covers a text the parser refuses although the walk found no broken rule: the finding
        // then gives the parser's code instead of a rule.
        if (code_ != FILEVER_OK && !refusal_)
            Refuse("text", std::nullopt, "the parser refuses it (code " + std::to_string(code_) + ")");
        // The parser's verdict decides; the walk only names the rule.
        if (code_ == FILEVER_OK)
            refusal_.reset();
        // Both passes go over the whole text again, so their findings stand behind those of the
        // fields.
        ControlBytes();
        Placeholders();
        // Put in front at the end, because the walk may have added findings before it came to the
        // place that breaks a rule.
        if (refusal_)
            findings_.insert(findings_.begin(), *refusal_);
        return findings_;
    }

private:
    // Copies the part into a string of its own, so it may be a view of a temporary. The field name
    // is kept as a pointer and must be a literal.
    void Add(uint32_t kind, const char *field, std::optional<std::string_view> part, std::string what) {
        findings_.push_back({kind, field, part ? std::optional<std::string>(*part) : std::nullopt, std::move(what)});
    }
    // Keeps the first refusal and ignores later ones, so the finding names the earliest broken
    // rule the walk met.
    void Refuse(const char *field, std::optional<std::string_view> part, const std::string &rule) {
        if (!refusal_)
            refusal_ = Finding{FILEVER_LINT_REFUSED, field, part ? std::optional<std::string>(*part) : std::nullopt,
                               "not a version text: " + rule};
    }
    // Must be called in the order the fields stand in the text, because FieldAt stops at the first
    // span that starts behind its position.
    void Mark(const char *field, std::string_view text) { spans_.push_back({field, text}); }
    // Subtracts pointers, so the part must be a view into text_; an empty part still works when it
    // was cut from text_.
    std::size_t At(std::string_view part) const { return static_cast<std::size_t>(part.data() - text_.data()); }

    // The field at a position of the text; a separator belongs to the field
    // before it.
    const char *FieldAt(std::size_t pos) const {
        // In "@#X:4.50#@Text" the ':' is at 3. The vendor's span covers 2 up to 3 and the revision
        // starts at 4, so the loop stops there and the ':' belongs to the vendor. A position
        // before the first span gives "text".
        const char *field = "text";
        for (const Span &span : spans_) {
            const std::size_t start = At(span.text);
            if (start > pos)
                break;
            field = span.field;
            if (pos < start + span.text.size())
                break;
        }
        return field;
    }

    // A value of exactly `room` characters still fits. The finding quotes the front part that
    // remains after the cut.
    void Room(const char *field, std::string_view value, std::size_t room) {
        if (value.size() > room)
            Add(FILEVER_LINT_CUT, field, value,
                std::to_string(value.size()) + " characters, where its field holds " + std::to_string(room) +
                    ": it reads back as " + Quoted(value.substr(0, room)));
    }

    void Signature() {
        // Takes the whole leading run of the marks' characters, in whatever order and number they
        // come. A text made of nothing else gives npos, which the minimum turns into the text's
        // size so that the substr calls below stay in range.
        const std::size_t marks = std::min(text_.find_first_not_of(marker_text::SignatureMarks().View()), text_.size());
        if (marks > 0)
            Mark("marks", text_.substr(0, marks));
        const std::string_view rest = text_.substr(marks);
        const std::size_t separator = rest.find("#@");
        if (separator == npos) {
            Mark("text", rest);
            // Without the separator a text can still be a bare number, so a first digit decides
            // between a remark and a refusal. The test for empty comes first because rest[0] needs
            // a character.
            if (rest.empty() || !IsDigit(rest[0]))
                Refuse("text", std::nullopt, "no \"#@\" behind the revision, and no number at its start");
            else
                Add(FILEVER_LINT_NOT_SIGNATURE, "text", std::nullopt,
                    "a bare version number, not a signature: without \"#@\" it has no vendor and no description");
            Wrapped({"major", "minor"}, "text", std::nullopt);
            return;
        }
        // The part shown is the run of marks and two characters behind it, cut at the end of the
        // text: for "X:4.50#@Text" there are no marks and it is "X:".
        if (!text_.starts_with(marker_text::SignatureMarks().View()))
            Add(FILEVER_LINT_NOT_SIGNATURE, "marks", text_.substr(0, std::min<std::size_t>(marks + 2, text_.size())),
                "the text does not begin with " + Quoted(marker_text::SignatureMarks().View()) +
                    ", so the file scanner does not find it among a file's bytes");
        Head(rest.substr(0, separator));
        const std::string_view tail = rest.substr(separator + 2);
        // A second "##" right behind the separator is what makes the extended form; otherwise the
        // whole tail is the description.
        if (tail.starts_with("##")) {
            Extended(tail);
        } else {
            Description(tail);
        }
        // The file version the parser builds, a text of its own that Room
        // copies into its finding.
        if (code_ == FILEVER_OK)
            Room("file version", FullFileVersion(record_), kFileVersionRoom);
    }

    void Head(std::string_view head) {
        const std::size_t colon = head.find(':');
        // Without a ':' the position is npos, and substr then takes the whole head as the vendor.
        const std::string_view vendor = head.substr(0, colon);
        Mark("vendor", vendor);
        if (colon == npos) {
            Add(FILEVER_LINT_REVISION, "vendor", head,
                "no ':' between vendor and revision: all of it is the vendor, and the revision reads as 0.0");
        }
        if (vendor.empty())
            Add(FILEVER_LINT_VENDOR, "vendor", vendor, "empty");
        Room("vendor", vendor, kVendorRoom);
        if (colon == npos)
            return;
        // The scanner takes a signature whose ':' is one of the 40 bytes
        // from its '@' on, all of them below 0x80.
        if (text_.starts_with(marker_text::SignatureMarks().View())) {
            // Counts from behind the two mark characters up to the ':', so further marks in front
            // of the vendor count too. The '@' is byte 0, and the ':' may stand at byte 39 at
            // most, which leaves bytes 2 to 38 for these characters: 37 of them.
            const std::string_view scanned = text_.substr(2, At(vendor) + colon - 2);
            bool high = false;
            for (const char c : scanned)
                high = high || static_cast<unsigned char>(c) >= 0x80;
            // One of the two findings is enough, since either reason alone keeps the scanner from
            // finding the text.
            if (high)
                Add(FILEVER_LINT_VENDOR, "vendor", vendor,
                    "holds bytes of 0x80 and above, so the file scanner does not find the signature among a file's "
                    "bytes");
            else if (scanned.size() > 37)
                Add(FILEVER_LINT_VENDOR, "vendor", vendor,
                    "more than 37 characters from " + Quoted(marker_text::SignatureMarks().View()) +
                        " to the ':', so the file scanner does not find the signature among a file's bytes");
        }
        Revision(head.substr(colon + 1));
        Wrapped({"major", "minor"}, "revision", head.substr(colon + 1));
    }

    void Revision(std::string_view revision) {
        Mark("revision", revision);
        const std::optional<std::size_t> parts = DecimalParts(revision);
        const bool parsed = code_ == FILEVER_OK;
        if (!parts) {
            // What the revision reads as is added when the text parses; the record has no numbers
            // to show otherwise.
            Add(FILEVER_LINT_REVISION, "revision", revision,
                "not decimal numbers of at most 2147483647 separated by '.'" +
                    (parsed ? ": it reads as " + RevisionText(record_.ulMajor, record_.ulMinor) : std::string()));
            return;
        }
        if (!parsed)
            return;
        const std::string shown = RevisionText(record_.ulMajor, record_.ulMinor) + RevisionSuffix(text_);
        if (*parts > 2) {
            Add(FILEVER_LINT_REVISION_PARTS, "revision", revision,
                "parts beyond major.minor, which neither the packing nor the comparison keep: it packs as " +
                    WordText(packed_.word) + " (" + std::to_string(record_.ulMajor) + "." +
                    std::to_string(record_.ulMinor) + ", build " + std::to_string(record_.ulBuild) +
                    "), sigview shows " + shown + ", filever show " + RevisionText(record_.ulMajor, record_.ulMinor) +
                    " with the file version " + FullFileVersion(record_));
        }
        // The tool's report takes its suffix from the whole text, so a '.'
        // elsewhere can change what it shows.
        const std::string alone =
            std::string(marker_text::SignatureMarks().View()) + "x:" + std::string(revision) + "#@";
        // Computes the same suffix from a text that holds this revision and no other '.', to
        // compare with the real one. In "@#A.B:4.50#@Text" the second '.' of the whole text is the
        // one inside 4.50, so "50" follows it, while "@#x:4.50#@" has no second '.' at all.
        const std::string meant = RevisionText(record_.ulMajor, record_.ulMinor) + RevisionSuffix(alone);
        if (shown != meant) {
            const std::size_t first = text_.find('.');
            // A first '.' in front of the revision can stand in the vendor and nowhere else, as
            // marks hold none. Otherwise the field of the second '.' is named.
            const bool inVendor = first != npos && first < At(revision);
            Add(FILEVER_LINT_REVISION, "revision", revision,
                "sigview shows it as " + shown + ", not " + meant +
                    ": it shows what follows the second '.' of the whole text up to a '#', and " +
                    (inVendor ? "the vendor holds a '.'"
                              : std::string("the ") + FieldAt(text_.find('.', first + 1)) +
                                    " holds a '.' with a '#' behind it"));
        }
    }

    // The numbers among `names` that the module version word does not
    // hold, each a finding about the field that gives it.
    void Wrapped(std::initializer_list<std::string_view> names, const char *field,
                 std::optional<std::string_view> part) {
        // Callers pass the numbers their field gives: the revision major and minor, the build
        // field build. A number that wraps is thus reported at the place where it is written.
        if (code_ != FILEVER_OK)
            return;
        for (const WrappedNumber &number : packed_.wrapped)
            for (const std::string_view name : names)
                if (name == number.name)
                    Add(FILEVER_LINT_WRAPS, field, part, WrappedText(number, packed_));
    }

    void Extended(std::string_view tail) {
        // The search starts at 2 to pass the opening "##". In "##1##..." the closing one is found
        // at 3, and the level is the one character between them.
        const std::size_t levelEnd = tail.find("##", 2);
        if (levelEnd == npos) {
            Mark("level", tail.substr(2));
            Refuse("level", tail, "no \"##\" closes the format level");
            return;
        }
        const std::string_view level = tail.substr(2, levelEnd - 2);
        Mark("level", level);
        // Another level may lay out its fields differently, so the walk ends here instead of
        // judging them by the rules of level 1.
        if (code_ == FILEVER_ERROR_FORMAT_LEVEL) {
            Refuse("level", level,
                   "format level " + std::to_string(record_.ulFormatLevel) + ", where only level 1 is understood");
            return;
        }
        const std::string_view fields = tail.substr(levelEnd + 2);
        const std::string_view date = fields.substr(0, kDateRoom);
        Mark("date", date);
        // Date reads the character behind the date, and the machine begins one further on; both
        // need more than kDateRoom characters.
        if (fields.size() <= kDateRoom) {
            Refuse("date", fields,
                   "the text ends inside the date field, which is 24 characters and a blank before the build "
                   "machine");
            return;
        }
        Date(fields);
        // Called before the loop, so a wrong number of ':' is reported even when the loop returns
        // early for a missing one.
        FieldCount(fields.substr(kDateRoom + 1));

        static constexpr const char *kNames[] = {"build machine", "ASD feature", "language",
                                                 "country",       "build",       "uniprocessor"};
        std::string_view values[6];
        std::size_t pos = kDateRoom + 1;
        for (std::size_t i = 0; i < 6; ++i) {
            // The search does not stop at "@@", so a ':' of the description can close a field when
            // one is missing before it. FieldCount, which does stop there, reports that case.
            const std::size_t colon = fields.find(':', pos);
            if (colon == npos) {
                Mark(kNames[i], fields.substr(pos));
                Refuse(kNames[i], fields.substr(pos), "no ':' closes it");
                return;
            }
            values[i] = fields.substr(pos, colon - pos);
            Mark(kNames[i], values[i]);
            pos = colon + 1;
        }
        const std::size_t fixPakEnd = fields.find("@@", pos);
        const std::string_view fixPak = fields.substr(pos, fixPakEnd == npos ? npos : fixPakEnd - pos);
        Mark("FixPak", fixPak);
        if (fixPakEnd == npos) {
            Refuse("FixPak", fixPak, "no \"@@\" ends the FixPak version");
            return;
        }

        // The fields are judged from here on, after the last of them has been found, so a text
        // refused above gets no findings on single fields. The blank behind the date is already
        // passed; a further one belongs to the name.
        if (values[0].starts_with(' '))
            Add(FILEVER_LINT_DATE, "build machine", values[0], "begins with blanks, which stay in the name");
        Room("build machine", values[0], kMachineRoom);
        Room("ASD feature", values[1], kAsdRoom);
        Room("language", values[2], kLanguageRoom);
        Room("country", values[3], kCountryRoom);
        // An empty build is accepted. The cast shows the stored number as a signed one: 4294967295
        // appears as -1.
        if (!values[4].empty() && !DecimalNumber(values[4]))
            Add(FILEVER_LINT_FIELD, "build", values[4],
                "not a decimal number of at most 2147483647: it reads as " +
                    std::to_string(static_cast<int32_t>(record_.ulBuild)));
        Wrapped({"build"}, "build", values[4]);
        if (!values[5].empty() && values[5][0] != 'U' && values[5][0] != 'u')
            Add(FILEVER_LINT_FIELD, "uniprocessor", values[5],
                "marks nothing: only a field that begins with U marks the module uniprocessor");
        Room("FixPak", fixPak, kFixPakRoom);
        Description(fields.substr(fixPakEnd + 2));
    }

    // Needs more than kDateRoom characters in `fields`, which Extended has checked.
    void Date(std::string_view fields) {
        const std::string_view date = fields.substr(0, kDateRoom);
        if (const std::optional<std::string> why = WhyNotADate(date))
            Add(FILEVER_LINT_DATE, "date", date, *why);
        if (fields[kDateRoom] != ' ') {
            const std::size_t machineEnd = fields.find(':', kDateRoom + 1);
            // The date is bytes 0 to 23 and the machine starts at byte 25, so the character at 24
            // goes into neither. The finding quotes it because a date one character too long loses
            // it.
            const std::string_view machine =
                fields.substr(kDateRoom + 1, machineEnd == npos ? npos : machineEnd - kDateRoom - 1);
            Add(FILEVER_LINT_DATE, "date", fields.substr(0, machineEnd),
                "runs into the build machine: the character behind its 24 is " +
                    Quoted(fields.substr(kDateRoom, 1)) + ", not a blank, and the machine reads as " +
                    Quoted(machine));
        }
    }

    // Seven fields from the build machine to "@@", six ':' between them.
    void FieldCount(std::string_view fromMachine) {
        // Cut at "@@" so that a ':' in the description does not count. Without "@@" the whole rest
        // is counted.
        const std::string_view fields = fromMachine.substr(0, fromMachine.find("@@"));
        std::size_t count = 1;
        for (const char c : fields)
            count += c == ':' ? 1 : 0;
        if (count != 7)
            Add(FILEVER_LINT_FIELD_COUNT, "fields", fields,
                std::to_string(count) +
                    " fields from the build machine to \"@@\", not the seven of the extended form (build machine, "
                    "ASD feature, language, country, build, uniprocessor, FixPak): the fields behind a missing or "
                    "extra ':' land in the wrong places");
    }

    void Description(std::string_view description) {
        Mark("description", description);
        // Leading blanks, TABs, line feeds and '@' are skipped before the length is measured. A
        // description of nothing else has no finding.
        const std::size_t start = description.find_first_not_of(" \t\n@");
        if (start == npos)
            return;
        const std::string_view kept = description.substr(start);
        Room("description", kept, kDescriptionRoom);
        // Looks at the part that fits, since a '#' behind the cut does not read back at all.
        if (kept.substr(0, kDescriptionRoom).find('#') != npos)
            Add(FILEVER_LINT_FIELD, "description", kept, "'#' reads back as '*'");
    }

    // Control bytes, grouped by field: a text copied from a text file keeps
    // its CR LF or Ctrl-Z at its end.
    void ControlBytes() {
        std::size_t trailing = text_.size();
        // Ends at the start of the run of control bytes that closes the text: for "Text" with CR
        // LF behind it, at 4. A control byte before that position clears onlyAtEnd.
        while (trailing > 0 && IsControl(text_[trailing - 1]))
            --trailing;
        std::vector<std::pair<const char *, std::string>> groups;
        bool onlyAtEnd = true;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (!IsControl(text_[i]))
                continue;
            onlyAtEnd = onlyAtEnd && i >= trailing;
            const char *field = FieldAt(i);
            // Comparing with the last group is enough, because positions rise and FieldAt then
            // never goes back to an earlier field. The names are compared by content, as equal
            // literals need not share an address.
            if (groups.empty() || std::strcmp(groups.back().first, field) != 0)
                groups.push_back({field, ""});
            groups.back().second += text_[i];
        }
        for (const auto &[field, bytes] : groups) {
            std::string_view part = text_;
            for (const Span &span : spans_)
                if (std::strcmp(span.field, field) == 0)
                    part = span.text;
            const bool atEnd = onlyAtEnd && groups.size() == 1;
            // A finding about "text" has no part, since it would repeat the whole text; other
            // fields show their span.
            Add(FILEVER_LINT_CONTROL, field,
                std::strcmp(field, "text") == 0 ? std::nullopt : std::optional<std::string_view>(part),
                std::string(bytes.size() == 1 ? "control byte " : "control bytes ") + FieldText(bytes) +
                    (atEnd ? " at the end of the text (a line end or Ctrl-Z copied from a text file?)"
                           : " in the text"));
        }
    }

    void Placeholders() {
        for (std::size_t i = 0; i < text_.size();) {
            const std::size_t length = PlaceholderAt(text_, i);
            if (length == 0) {
                ++i;
                continue;
            }
            const std::string_view found = text_.substr(i, length);
            Add(FILEVER_LINT_PLACEHOLDER, FieldAt(i), found,
                length == 2 && found[0] == '%' ? "an unexpanded date format" : "an unexpanded placeholder");
            // Steps over the whole placeholder, so its closing character cannot open the next one:
            // "%A%B%" gives "%A%" and then a plain "B%".
            i += length;
        }
    }

    std::string_view text_;
    std::string owned_;  // the text with a NUL behind it, for the library
    FILEVERINFO record_{};
    uint32_t code_ = FILEVER_OK;
    ModuleWord packed_;  // the text packed, when it parses
    std::vector<Span> spans_;
    std::vector<Finding> findings_;
    std::optional<Finding> refusal_;
};

}  // namespace

// The findings own their strings and point to literals for the field names, so they stay valid
// after the Linter and the text are gone.
std::vector<Finding> LintText(std::string_view text) { return Linter(text).Run(); }

std::string LineOf(const Finding &finding) {
    const std::optional<std::string_view> part = finding.part;
    // The view lets FindingLine take a pointer, which is null when the finding has no part; an
    // empty part is passed as a view of length 0.
    return FindingLine(finding.field, part ? &*part : nullptr, finding.what);
}

int HandOver(const Finding &finding, PFNFILEVERLINT pfnFinding, void *pUser) {
    const std::string text = LineOf(finding);
    // The pointers lead into the finding and the local line, so they hold for the callback's
    // duration only; a host that keeps a text must copy it. A null part means none, unlike an
    // empty string.
    const FILEVERFINDING handed{finding.kind, finding.field, finding.part ? finding.part->c_str() : nullptr,
                                finding.what.c_str(), text.c_str()};
    return pfnFinding(pUser, &handed);
}

}  // namespace text_lint

extern "C" FILEVER_API uint32_t FileVerLintVersionString(const char *pszVersion, PFNFILEVERLINT pfnFinding,
                                                        void *pUser) {
    if (pszVersion == nullptr)
        return FILEVER_ERROR_MALFORMED;
    if (pfnFinding == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    // The walk keeps its findings on the heap: memory that runs out is the
    // host's code, never an exception through the interface.
    try {
        // A callback that returns 0 ends the loop, and the code is still FILEVER_OK. Building a
        // finding's line can run out of memory too, so ENOMEM may come after some findings were
        // handed over.
        for (const text_lint::Finding &finding : text_lint::LintText(pszVersion))
            if (text_lint::HandOver(finding, pfnFinding, pUser) == 0)
                break;
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    return FILEVER_OK;
}
