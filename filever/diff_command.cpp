/*
 * Compares two sides file by file and gives each pair of files one kind of change. RunDiff reads
 * both sides as sorted lists and walks them in step: a path on both goes to Judge, a path on one
 * is added or removed. The emit lambda counts each pair, decides whether it makes the run fail,
 * then writes a text line, a JSON line or a row kept for the HTML page. Pairs point into the
 * sides' files, so the sides have to outlive the walk and the report.
 */
#include "diff_command.h"

#include "archive_library.h"
#include "field_text.h"
#include "html_report.h"
#include "json_writer.h"
#include "output.h"
#include "release_order.h"
#include "release_side.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Indexed by ChangeKind's value, so the words must keep the enum's order. "same" must stay last:
// ParseChangeKinds leaves the last word out of its search, which makes it a wrong word there.
constexpr std::array<const char *, kChangeKinds> kKindNames = {
    "up", "down", "vendor", "text", "unstamped", "gained", "lost", "added", "removed", "same"};

// Looks no further than the array's N bytes, so a field that fills its array without a closing NUL
// stays bounded. The view points into the record and must not outlive it.
template <std::size_t N>
std::string_view FieldOf(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// Two answers of the same text, or of none: their bytes tell, when both
// sides have a hash.
struct Judged {
    ChangeKind kind = ChangeKind::kSame;
    bool unhashed = false;  // the bytes could not be compared
};

Judged SameOrUnstamped(const SideFile &a, const SideFile &b) {
    // Without both digests the pair counts as same, and the flag lets RunDiff say that bytes were
    // not compared.
    if (!a.digest.known || !b.digest.known)
        return {ChangeKind::kSame, true};
    const bool same = a.digest.size == b.digest.size && a.digest.sha256 == b.digest.sha256;
    return {same ? ChangeKind::kSame : ChangeKind::kUnstamped, false};
}

// The first difference found decides: presence of an answer, vendor, order of releases, text, and
// only then the bytes. A pair whose release rose and whose text changed with it is therefore up,
// not text.
Judged Judge(const SideFile &a, const SideFile &b) {
    const bool hadText = a.state == SideFile::State::kAnswer;
    const bool hasText = b.state == SideFile::State::kAnswer;
    if (!hadText || !hasText) {
        if (hadText)
            return {ChangeKind::kLost, false};
        if (hasText)
            return {ChangeKind::kGained, false};
        return SameOrUnstamped(a, b);
    }
    if (a.hasVersion && b.hasVersion) {
        if (FieldOf(a.record.szVendor) != FieldOf(b.record.szVendor))
            return {ChangeKind::kVendor, false};
        const auto order = CompareReleases(ReleaseVersionOf(a.record, a.text), ReleaseVersionOf(b.record, b.text));
        if (order < 0)
            return {ChangeKind::kUp, false};
        if (order > 0)
            return {ChangeKind::kDown, false};
    }
    // Reached by two versions that rank equal but are written differently, and by a version set
    // against a mere description.
    if (a.text != b.text || a.hasVersion != b.hasVersion)
        return {ChangeKind::kText, false};
    return SameOrUnstamped(a, b);
}

// The third part of a side's revision as the order of releases reads it
// (17 of 4.2.17, without leading zeros), empty for 0 or none.
std::string ThirdPartOf(const SideFile &file) {
    // A text whose shape cannot be read gives the same empty result as one without a third part,
    // so DisplayedVersion leaves the part out.
    FILEVERSHAPE shape{};
    if (FileVerGetVersionShape(file.text.c_str(), &shape) != FILEVER_OK || shape.cchThird == 0)
        return {};
    return file.text.substr(shape.ulThirdOffset, shape.cchThird);
}

// The version of a side as the display shows its revision: MAJOR.MINOR
// (two digits) and the third part behind a '.', then " build N" for a build
// other than 0.
std::string DisplayedVersion(const SideFile &file) {
    // Major 4, minor 2, third part 17 and build 3 give "4.02.17 build 3".
    std::string shown = RevisionText(file.record.ulMajor, file.record.ulMinor);
    if (const std::string third = ThirdPartOf(file); !third.empty())
        shown += "." + third;
    if (file.record.ulBuild != 0)
        shown += " build " + std::to_string(file.record.ulBuild);
    return shown;
}

// A side of a pair as the text form shows it: VENDOR and the displayed
// version for a version, "description" for a module description, "-" for
// no answer or no file.
void AppendSideField(std::string &out, const SideFile *file, bool escaped = true) {
    if (file == nullptr || file->state != SideFile::State::kAnswer) {
        out += '-';
    } else if (!file->hasVersion) {
        out += "description";
    } else {
        // The text lines need the escape, or a TAB in a vendor would split the field; the HTML
        // rows are given the bytes as they are.
        if (escaped)
            AppendFieldText(out, FieldOf(file->record.szVendor));
        else
            out.append(FieldOf(file->record.szVendor));
        out += ' ';
        out += DisplayedVersion(*file);
    }
}

// A side without a file is null as a whole. One with a file has the same keys whatever was found,
// with null for a value that is missing.
void WriteSide(JsonWriter &json, const SideFile *file) {
    if (file == nullptr) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("path");
    json.String(file->path);
    const bool answer = file->state == SideFile::State::kAnswer;
    json.Key("kind");
    json.String(answer ? file->kind : "none");
    json.Key("text");
    answer ? json.String(file->text) : json.Null();
    const std::pair<const char *, std::string_view> fields[] = {
        {"vendor", FieldOf(file->record.szVendor)},
        {"file_version", FieldOf(file->record.szFileVersion)},
        {"date", FieldOf(file->record.szDateTime)},
        {"machine", FieldOf(file->record.szBuildMachine)},
        {"description", FieldOf(file->record.szDescription)},
    };
    for (const auto &[name, text] : fields) {
        json.Key(name);
        file->hasVersion ? json.String(text) : json.Null();
    }
    json.Key("version");
    file->hasVersion ? json.String(DisplayedVersion(*file)) : json.Null();
    json.Key("size");
    file->digest.known ? json.Number(file->digest.size) : json.Null();
    json.Key("sha256");
    file->digest.known ? json.String(file->digest.sha256) : json.Null();
    json.EndObject();
}

// At most one pointer is null: old for an added file, now for a removed one. Path relies on that.
struct Pair {
    ChangeKind kind;
    const SideFile *old;
    const SideFile *now;
    const std::string &Path() const { return now != nullptr ? now->inside : old->inside; }
};

}  // namespace

const char *ChangeKindName(ChangeKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// For "up,down" the comma at 2 gives "up", then the search goes on from 3 and "down" is the last
// word. An empty word, as in "up," or an empty list, is refused like an unknown one. Kinds found
// before the wrong word stay in kinds.
bool ParseChangeKinds(const std::string &list, std::vector<ChangeKind> &kinds, std::string &wrong) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = list.find(',', at);
        const std::string word = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const auto found = std::find_if(kKindNames.begin(), kKindNames.end() - 1,
                                        [&](const char *name) { return word == name; });
        if (found == kKindNames.end() - 1) {
            wrong = word;
            return false;
        }
        kinds.push_back(static_cast<ChangeKind>(found - kKindNames.begin()));
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

int RunDiff(const DiffOptions &options) {
    SideOptions sideOptions;
    sideOptions.archives = options.archives;
    sideOptions.archiveBounds = options.archiveBounds;
    sideOptions.jobs = options.jobs;
    // libarchive is loaded before any file is looked at, as show loads it.
    if (std::string why; options.archives && LoadedArchiveLibrary(&why) == nullptr) {
        ReportError("cannot read archives: " + FieldText(why));
        return kStatusUnreadable;
    }
    std::array<SortedSide, 2> sides = ReadSortedSides(options.oldSide, options.newSide, sideOptions);
    // A usage status on either side wins at once; otherwise the worse of the two ends the run
    // before any pair is written.
    if (sides[0].side.status == kStatusUsage || sides[1].side.status == kStatusUsage)
        return kStatusUsage;
    const ReleaseSide &old = sides[0].side;
    const ReleaseSide &now = sides[1].side;
    const std::vector<SideFile *> &oldOrder = sides[0].order;
    const std::vector<SideFile *> &newOrder = sides[1].order;
    if (const int status = WorseStatus(old.status, now.status); status != kStatusOk)
        return status;
    // Two files are one pair, whatever their names.
    if (old.singleFile && now.singleFile)
        oldOrder[0]->inside = newOrder[0]->inside;

    std::array<std::size_t, kChangeKinds> counts{};
    std::size_t unreadable = 0;
    bool unhashed[2] = {false, false};
    bool failing = false;
    Output out(1);
    std::vector<ReportPair> report;  // --html: the pairs, for the page
    const auto emit = [&](const Pair &pair) {
        // Counting and the failing flag come before the filter below, so same pairs that are not
        // shown still appear in the summary.
        ++counts[static_cast<std::size_t>(pair.kind)];
        if (pair.kind != ChangeKind::kSame &&
            (options.failOn.empty() ||
             std::find(options.failOn.begin(), options.failOn.end(), pair.kind) != options.failOn.end()))
            failing = true;
        if (pair.kind == ChangeKind::kSame && !options.all)
            return;
        std::string &text = out.Buffer();
        // Rows are only gathered here, because the page needs the final counts and is built after
        // the walk.
        if (options.html) {
            std::string oldShown, newShown;
            AppendSideField(oldShown, pair.old, false);
            AppendSideField(newShown, pair.now, false);
            report.push_back({pair.kind, pair.old, pair.now, pair.Path(), oldShown, newShown});
            return;
        }
        if (options.json) {
            JsonWriter json(text);
            json.BeginObject();
            json.Key("kind");
            json.String(ChangeKindName(pair.kind));
            json.Key("path");
            json.String(pair.Path());
            json.Key("old");
            WriteSide(json, pair.old);
            json.Key("new");
            WriteSide(json, pair.now);
            json.EndObject();
            text += '\n';
        } else {
            text += ChangeKindName(pair.kind);
            text += '\t';
            AppendFieldText(text, pair.Path());
            text += '\t';
            AppendSideField(text, pair.old);
            text += '\t';
            AppendSideField(text, pair.now);
            text += '\n';
        }
        out.Gathered();
    };
    // Counts files, not pairs: a path unreadable on both sides adds two, and its pair enters none
    // of the kinds' counts.
    const auto unreadableFile = [&](const SideFile &file) {
        ReportError(FieldText(file.path) + ": " + file.error);
        ++unreadable;
    };
    std::size_t i = 0, j = 0;
    while (i < oldOrder.size() || j < newOrder.size()) {
        const SideFile *a = i < oldOrder.size() ? oldOrder[i] : nullptr;
        const SideFile *b = j < newOrder.size() ? newOrder[j] : nullptr;
        // Both lists have to be sorted in the order that compare uses, or equal paths would miss
        // each other and show as removed and added. With a and c on the old side and b and c on
        // the new, the walk gives a removed, b added and c as a pair. Once a side is used up, the
        // order is forced so that the other advances.
        const int order = a == nullptr ? 1 : b == nullptr ? -1 : a->inside.compare(b->inside);
        if (order == 0) {
            ++i;
            ++j;
            const bool aBad = a->state == SideFile::State::kUnreadable;
            const bool bBad = b->state == SideFile::State::kUnreadable;
            if (aBad || bBad) {
                if (aBad)
                    unreadableFile(*a);
                if (bBad)
                    unreadableFile(*b);
                continue;
            }
            const Judged judged = Judge(*a, *b);
            // Kept for each side, so that the message after the walk names just the sides that
            // lacked a hash, once each.
            if (judged.unhashed) {
                unhashed[0] = unhashed[0] || !a->digest.known;
                unhashed[1] = unhashed[1] || !b->digest.known;
            }
            emit({judged.kind, a, b});
        } else if (order < 0) {
            ++i;
            a->state == SideFile::State::kUnreadable ? unreadableFile(*a) : emit({ChangeKind::kRemoved, a, nullptr});
        } else {
            ++j;
            b->state == SideFile::State::kUnreadable ? unreadableFile(*b)
                                                     : emit({ChangeKind::kAdded, nullptr, b});
        }
    }
    for (int side = 0; side < 2; ++side)
        if (unhashed[side])
            ReportError(FieldText(side == 0 ? old.name : now.name) +
                        ": some files have no SHA-256: their bytes were not compared, and count as the same");
    if (options.html) {
        out.Buffer() += HtmlReport(old.name, now.name, std::move(report), counts, unreadable);
    } else if (options.json) {
        // The JSON form closes with one more line, an object that holds the summary, so the
        // summary in words further down is left out for it.
        JsonWriter json(out.Buffer());
        json.BeginObject();
        json.Key("summary");
        json.BeginObject();
        json.Key("old");
        json.String(old.name);
        json.Key("new");
        json.String(now.name);
        for (int k = 0; k < kChangeKinds; ++k) {
            json.Key(kKindNames[static_cast<std::size_t>(k)]);
            json.Number(counts[static_cast<std::size_t>(k)]);
        }
        json.Key("unreadable");
        json.Number(unreadable);
        json.EndObject();
        json.EndObject();
        out.Buffer() += '\n';
    }
    const int written = FinishStandardOutput(out);
    if (!options.json) {
        std::string summary = "diff:";
        for (int k = 0; k < kChangeKinds; ++k)
            summary += std::string(k == 0 ? " " : ", ") + kKindNames[static_cast<std::size_t>(k)] + ' ' +
                       std::to_string(counts[static_cast<std::size_t>(k)]);
        if (unreadable != 0)
            summary += ", unreadable " + std::to_string(unreadable);
        ReportError(summary);
    }
    // Failed output and unreadable files outrank differences: one changed file and one unreadable
    // file give kStatusUnreadable, not kStatusNotFound.
    if (written != kStatusOk)
        return kStatusUnreadable;
    if (unreadable != 0)
        return kStatusUnreadable;
    return failing ? kStatusNotFound : kStatusOk;
}
