#include "release_side.h"

#include "answer_lines.h"
#include "archive_members.h"
#include "command_host.h"
#include "field_text.h"
#include "inventory_paths.h"
#include "json_reader.h"
#include "library_answers.h"
#include "output.h"
#include "tree_walk.h"
#include "worker_threads.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <algorithm>
#include <system_error>
#include <thread>

namespace {

// Every line of show's JSON begins so.
constexpr std::string_view kInventoryStart = "{\"path\":";

void FromAnswer(SideFile &file, const FileAnswer &answer) {
    file.source = answer.source;
    file.offset = answer.offset;
    switch (answer.outcome) {
    case Outcome::kFound:
        file.state = SideFile::State::kAnswer;
        file.text = answer.text;
        file.hasVersion = answer.kind != TextKind::kDescription;
        file.kind = answer.kind == TextKind::kVerStamp      ? "verstamp"
                    : answer.kind == TextKind::kDescription ? "description"
                                                            : "signature";
        file.record = answer.record;
        return;
    case Outcome::kNothing:
    case Outcome::kUnparsable:
    case Outcome::kUnlikely:
        file.state = SideFile::State::kNoAnswer;
        return;
    case Outcome::kUnreadable:
    case Outcome::kInternal:
        file.state = SideFile::State::kUnreadable;
        file.error = ReasonFor(answer.outcome, answer.code, file.path, kNoVersionText);
        return;
    }
}

// Looks up the files of one item of a walk, members of an archive each as a
// file of its own with --archives.
class SideCollector final : private MemberVisitor {
public:
    SideCollector(FILEVERCONTEXT &context, const SideOptions &options)
        : context_(context),
          options_(options),
          hash_(context),
          archives_(options.archiveBounds),
          fed_(context) {
        if (options.loose)
            FileVerSetAnswerRule(&context, FILEVER_RULE_LOOSE);
    }

    // The files of the item, a walk of roots having met it.
    void Collect(const ShowItem &item, const std::vector<std::string> &roots, std::vector<SideFile> &into) {
        into_ = &into;
        item_ = &item;
        SideFile file;
        file.path = item.path;
        file.inside = PathInside(item.path, item.named, roots);
        if (item.what != ShowItem::What::kFile) {
            file.state = SideFile::State::kUnreadable;
            file.error = item.what == ShowItem::What::kDirectory ? std::string("is a directory (use -r)")
                                                                 : std::string("cannot list: ") + std::strerror(item.error);
            into.push_back(std::move(file));
            return;
        }
        if (options_.archives) {
            archiveInside_ = file.inside;
            if (archives_.Read(item.path, *this))
                return;
        }
        hash_.Begin();
        const FileAnswer answer = LookUpItem(context_, directories_, item);
        file.digest = hash_.Take();
        FromAnswer(file, answer);
        if (file.state != SideFile::State::kUnreadable && !file.digest.known) {
            file.state = SideFile::State::kUnreadable;
            file.error = "read failed before the end";
        }
        into.push_back(std::move(file));
    }

private:
    SideFile Member(const MemberName &member) const {
        SideFile file;
        file.path = member.Path();
        file.inside = MemberInside(archiveInside_, item_->named, item_->path, file.path);
        file.archive = item_->path;
        return file;
    }

    // A member's lookup, fed its bytes as they come; every byte is wanted,
    // for its hash. One that turns out to be an archive is forgotten.
    void Begin(const MemberName *member) override {
        begun_ = member != nullptr ? Member(*member) : StreamFile();
        memberHash_.Reset();
        fed_.Begin(nullptr);
    }

    void Attribute(uint32_t source, const void *value, std::size_t size) override {
        fed_.Attribute(source, value, size);
    }

    bool Feed(const unsigned char *data, std::size_t size) override {
        memberHash_.Update(data, size);
        fed_.Feed(data, size);
        return true;
    }

    void Kept() override {}

    void Drop() override { begun_ = {}; }

    void End(const ReadFailure *failure) override {
        SideFile file = std::move(begun_);
        const FileAnswer answer = fed_.End();
        file.digest = memberHash_.Finish();
        if (failure != nullptr) {
            file.state = SideFile::State::kUnreadable;
            file.error = failure->reason;
            file.digest.known = false;
        } else {
            FromAnswer(file, answer);
        }
        into_->push_back(std::move(file));
    }

    // Damage makes the member, or the archive, one that could not be read;
    // another warning (a ZIP whose two indexes disagree) changes no file of
    // the side, and goes to standard error, as show's do.
    void Warning(const MemberName *about, const MemberName *within, const std::string &words, bool damage) override {
        if (!damage) {
            const std::string column = about != nullptr    ? MemberColumn(*about)
                                       : within != nullptr ? MemberColumn(*within)
                                                           : PathColumn(item_->path, true);
            ReportError(column + ": warning: " + words);
            return;
        }
        SideFile file = about != nullptr ? Member(*about) : within != nullptr ? Member(*within) : StreamFile();
        // A member's damage is told behind its lookup: it is that file.
        SideFile &target = !into_->empty() && into_->back().path == file.path ? into_->back() : file;
        target.state = SideFile::State::kUnreadable;
        target.error = words;
        if (&target == &file)
            into_->push_back(std::move(file));
    }

    void Refused(const MemberName &member, const ReadFailure &failure) override {
        SideFile file = Member(member);
        file.state = SideFile::State::kUnreadable;
        file.error = failure.reason;
        into_->push_back(std::move(file));
    }

    void Nested(const MemberName &) override {}

    // A nested archive without members: its bytes went to its reader, not
    // to a hash.
    void Empty(const MemberName &member) override { into_->push_back(Member(member)); }

    // The top-level archive itself, as a file of the side.
    SideFile StreamFile() const {
        SideFile file;
        file.path = item_->path;
        file.inside = archiveInside_;
        file.archive = item_->path;
        return file;
    }

    void ArchiveFailed(const MemberName *within, const ReadFailure &failure) override {
        SideFile file = within != nullptr ? Member(*within) : StreamFile();
        file.state = SideFile::State::kUnreadable;
        file.error = failure.reason;
        into_->push_back(std::move(file));
    }

    FILEVERCONTEXT &context_;
    const SideOptions &options_;
    ObservedHash hash_;
    Sha256 memberHash_;
    ArchiveReader archives_;
    ItemDirectory directories_;
    FedLookup fed_;
    SideFile begun_;  // the file of the lookup begun
    std::vector<SideFile> *into_ = nullptr;
    const ShowItem *item_ = nullptr;
    std::string archiveInside_;
};

// Copies a text of an inventory's record into a field of the library's
// record, cut to fit with its NUL.
template <std::size_t N>
void CopyField(char (&field)[N], const JsonValue &record, const char *name) {
    const std::string text = record.StringMember(name).value_or("");
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

bool IsHexDigest(const std::string &text) {
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// One line of an inventory; a reason when it is none of show --json --hash.
std::optional<std::string> FromInventoryLine(std::string_view line, SideFile &file) {
    const std::optional<JsonValue> parsed = ParseJson(line);
    if (!parsed || parsed->type != JsonValue::Type::kObject || parsed->firstKey != "path")
        return "not a line of show --json";
    const JsonValue &json = *parsed;
    const std::optional<std::string> path = json.StringMember("path");
    const std::optional<std::string> inside = json.StringMember("inside");
    if (!path)
        return "no path";
    if (!inside || json.Member("sha256") == nullptr || json.Member("size") == nullptr)
        return "no size and SHA-256 (make the inventory with show --json --hash)";
    file.path = *path;
    file.inside = *inside;
    if (const std::optional<std::string> sha = json.StringMember("sha256")) {
        const std::optional<uint64_t> size = json.NumberMember("size");
        if (!IsHexDigest(*sha) || !size)
            return "a sha256 that is no SHA-256, or no size beside it";
        file.digest.known = true;
        file.digest.sha256 = *sha;
        file.digest.size = *size;
    } else if (!json.IsNullMember("sha256") || !json.IsNullMember("size")) {
        return "a sha256 that is no SHA-256";
    }
    const JsonValue *kind = json.Member("kind");
    const JsonValue *error = json.Member("error");
    const std::optional<uint64_t> code = json.NumberMember("code");
    if (kind == nullptr || error == nullptr || json.Member("code") == nullptr)
        return "no kind, code or error";
    if (const std::optional<uint64_t> where = json.NumberMember("offset"))
        file.offset = *where;
    if (error->type == JsonValue::Type::kNull) {
        if (kind->type != JsonValue::Type::kString ||
            (kind->text != "signature" && kind->text != "verstamp" && kind->text != "description"))
            return "an answer of no kind";
        file.state = SideFile::State::kAnswer;
        file.kind = kind->text;
        file.text = json.StringMember("text").value_or("");
        const std::optional<std::string> where = json.StringMember("where");
        file.source = where == "header"        ? FILEVER_SOURCE_HEADER
                      : where == ".ENHVERSION" ? FILEVER_SOURCE_ENHVERSION
                      : where == ".VERSION"    ? FILEVER_SOURCE_VERSION
                      : where == "bytes"       ? (file.kind == "verstamp" ? FILEVER_SOURCE_VERSTAMP
                                                                          : FILEVER_SOURCE_BYTES)
                                               : 0;
        if (file.kind != "description") {
            const JsonValue *record = json.Member("record");
            if (record == nullptr || record->type != JsonValue::Type::kObject)
                return "a version without its record";
            file.hasVersion = true;
            FILEVERINFO &r = file.record;
            r.ulFormatLevel = static_cast<uint32_t>(record->NumberMember("ulFormatLevel").value_or(0));
            r.flFlags = static_cast<uint32_t>(record->NumberMember("flFlags").value_or(0));
            r.ulMajor = static_cast<uint32_t>(record->NumberMember("ulMajor").value_or(0));
            r.ulMinor = static_cast<uint32_t>(record->NumberMember("ulMinor").value_or(0));
            r.ulBuild = static_cast<uint32_t>(record->NumberMember("ulBuild").value_or(0));
            CopyField(r.szVendor, *record, "szVendor");
            CopyField(r.szDateTime, *record, "szDateTime");
            CopyField(r.szBuildMachine, *record, "szBuildMachine");
            CopyField(r.szASDFeatureID, *record, "szASDFeatureID");
            CopyField(r.szLanguageCode, *record, "szLanguageCode");
            CopyField(r.szCountryCode, *record, "szCountryCode");
            CopyField(r.szFixPakVersion, *record, "szFixPakVersion");
            CopyField(r.szFileVersion, *record, "szFileVersion");
            CopyField(r.szDescription, *record, "szDescription");
        }
        return std::nullopt;
    }
    if (error->type != JsonValue::Type::kString)
        return "an error that is no text";
    // The codes of a file without an answer: no text (3), a text that does
    // not parse (4, 5), an unlikely one (0); any other code, or the host's
    // errno, is a file that could not be read.
    if (code && json.IsNullMember("errno") &&
        (*code == FILEVER_OK || *code == FILEVER_ERROR_NOT_FOUND || *code == FILEVER_ERROR_MALFORMED ||
         *code == FILEVER_ERROR_FORMAT_LEVEL)) {
        file.state = SideFile::State::kNoAnswer;
    } else {
        file.state = SideFile::State::kUnreadable;
        file.error = json.StringMember("error").value_or("") + " (when the inventory was made)";
    }
    return std::nullopt;
}

// The lines of an inventory read so far: a block of whole lines, and the
// first that is none of ours, by its number.
struct InventoryBlock {
    std::vector<std::string_view> lines;
    std::size_t firstNumber = 1;  // the number of lines[0]
    std::mutex mutex;             // guards wrongNumber and wrong
    std::size_t wrongNumber = 0;
    std::string wrong;
};

// The lines of the block as files, parsed by the workers, each run of
// lines a worker takes into a group of its own, which it makes; false when
// a line is none of ours, the first of them then told.
bool ParseBlock(const std::string &operand, InventoryBlock &block, ReleaseSide &side, unsigned jobs) {
    std::vector<std::vector<SideFile>> runs(block.lines.size());  // by the run's first line
    RunInThreads(block.lines.size(), jobs, [&](std::size_t begin, std::size_t end, FILEVERCONTEXT &, ChunkOutput &) {
        std::vector<SideFile> &files = runs[begin];
        files.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            SideFile &file = files.emplace_back();
            file.line = block.firstNumber + i;
            if (std::optional<std::string> wrong = FromInventoryLine(block.lines[i], file)) {
                const std::lock_guard lock(block.mutex);
                if (block.wrongNumber == 0 || file.line < block.wrongNumber) {
                    block.wrongNumber = file.line;
                    block.wrong = std::move(*wrong);
                }
                break;  // a later line of the run cannot come first
            }
        }
        return kStatusOk;
    });
    for (std::vector<SideFile> &run : runs)
        if (!run.empty())
            side.groups.push_back(std::move(run));
    if (block.wrongNumber == 0)
        return true;
    ReportError(FieldText(operand) + ":" + std::to_string(block.wrongNumber) + ": not a filever inventory: " +
                block.wrong);
    side.status = kStatusUsage;
    return false;
}

// An inventory is read in blocks of whole lines, each block's lines parsed
// by the workers at once; the first line that is wrong, in the file's
// order, is the one told.
void ReadInventory(const std::string &operand, ReleaseSide &side, unsigned jobs) {
    constexpr std::size_t kBlockBytes = std::size_t{16} << 20;
    std::ifstream in(operand, std::ios::binary);
    if (!in) {
        ReportError(FieldText(operand) + ": cannot open: " + std::strerror(errno));
        side.status = kStatusUnreadable;
        return;
    }
    // The bytes read and not yet parsed: whole lines, then the start of the
    // next; the buffer grows only for a line longer than a block.
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0, filled = 0;
    InventoryBlock block;
    for (;;) {
        if (capacity - filled < kBlockBytes) {
            capacity = filled + kBlockBytes;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::copy_n(bytes.get(), filled, larger.get());
            bytes = std::move(larger);
        }
        in.read(bytes.get() + filled, static_cast<std::streamsize>(kBlockBytes));
        filled += static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            ReportError(FieldText(operand) + ": " + std::strerror(errno));
            side.status = kStatusUnreadable;
            return;
        }
        const std::string_view read(bytes.get(), filled);
        block.lines.clear();
        std::size_t at = 0;
        for (std::size_t end; (end = read.find('\n', at)) != std::string_view::npos; at = end + 1)
            block.lines.push_back(read.substr(at, end - at));
        if (!block.lines.empty() && !ParseBlock(operand, block, side, jobs))
            return;
        block.firstNumber += block.lines.size();
        std::copy(bytes.get() + at, bytes.get() + filled, bytes.get());
        filled -= at;
        if (in.eof())
            break;
    }
    if (filled != 0) {
        ReportError(FieldText(operand) + ":" + std::to_string(block.firstNumber) +
                    ": truncated: the last line has no line feed");
        side.status = kStatusUsage;
    }
}

}  // namespace

bool LooksLikeInventory(const std::string &path) {
    NameInfo info;
    if (DescribeName(path, true, &info) != 0 || info.kind != NameKind::kRegular)
        return false;
    std::ifstream in(path, std::ios::binary);
    char start[kInventoryStart.size()];
    return in.read(start, sizeof start) && std::string_view(start, sizeof start) == kInventoryStart;
}

namespace {

// The files a walk of roots met, to be looked up; warnings kept for the
// caller to tell.
struct Walked {
    std::vector<std::string> roots;
    std::vector<ShowItem> items;
    std::vector<std::string> warnings;
};

// The items of the walks looked up in one set of workers: the files of
// item i of walk k in found[k][i], each item's in a vector of its own, made
// by the worker that looked it up and never moved after.
std::vector<std::vector<std::vector<SideFile>>> CollectFiles(const std::vector<const Walked *> &walks,
                                                             const SideOptions &options) {
    std::vector<std::vector<std::vector<SideFile>>> found(walks.size());
    std::size_t count = 0;
    for (std::size_t k = 0; k < walks.size(); ++k) {
        found[k].resize(walks[k]->items.size());
        count += walks[k]->items.size();
    }
    RunInThreads(count, options.jobs, [&](std::size_t begin, std::size_t end, FILEVERCONTEXT &context, ChunkOutput &) {
        SideCollector collector(context, options);
        std::size_t k = 0, first = 0;  // the walk of item begin, and its first item's place in the list
        for (std::size_t i = begin; i < end; ++i) {
            while (i - first >= walks[k]->items.size())
                first += walks[k++]->items.size();
            collector.Collect(walks[k]->items[i - first], walks[k]->roots, found[k][i - first]);
        }
        return kStatusOk;
    });
    return found;
}

// A tree's side once its items' files are in: a file operand is a single
// file, and one that is not there cannot be compared.
void FinishTree(ReleaseSide &side, const std::vector<ShowItem> &items, std::vector<std::vector<SideFile>> found) {
    side.groups = std::move(found);
    side.singleFile = items.size() == 1 && items[0].named && items[0].what == ShowItem::What::kFile &&
                      side.groups[0].size() == 1 && side.groups[0][0].path == items[0].path;
    if (side.singleFile && side.groups[0][0].state == SideFile::State::kUnreadable) {
        NameInfo info;
        if (DescribeName(side.name, true, &info) != 0) {
            ReportError(FieldText(side.name) + ": " + side.groups[0][0].error);
            side.status = kStatusUnreadable;
            side.groups.clear();
        }
    }
}

// Sorts the side by inside; an inventory that holds a path twice is
// refused.
void Sort(SortedSide &sorted) {
    // Sorted by a key beside each file's place, so that a comparison reads
    // the two paths and not the files around them.
    struct Keyed {
        std::string_view inside;
        SideFile *file;
    };
    std::vector<Keyed> keyed;
    std::size_t count = 0;
    for (const std::vector<SideFile> &group : sorted.side.groups)
        count += group.size();
    keyed.reserve(count);
    for (std::vector<SideFile> &group : sorted.side.groups)
        for (SideFile &file : group)
            keyed.push_back({file.inside, &file});
    // A walk meets its files in this order but where a name sorts before
    // '/' ("d.txt" before "d/x"), so the sort is mostly a check.
    const auto before = [](const Keyed &a, const Keyed &b) { return a.inside < b.inside; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before))
        std::stable_sort(keyed.begin(), keyed.end(), before);
    std::vector<SideFile *> &order = sorted.order;
    order.reserve(count);
    for (const Keyed &k : keyed)
        order.push_back(k.file);
    if (!sorted.side.inventory || sorted.side.status != kStatusOk)
        return;
    // The first path that comes twice, by the line where it comes again.
    const SideFile *twice = nullptr;
    std::size_t first = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const SideFile &a = *order[i - 1];
        const SideFile &b = *order[i];
        if (a.inside == b.inside && (twice == nullptr || b.line < twice->line)) {
            twice = &b;
            first = a.line;
        }
    }
    if (twice != nullptr) {
        ReportError(FieldText(sorted.side.name) + ":" + std::to_string(twice->line) + ": the path " +
                    Quoted(twice->inside) + " again (first on line " + std::to_string(first) + ")");
        sorted.side.status = kStatusUsage;
    }
}

}  // namespace

std::vector<SideFile> ReadFiles(const std::vector<std::string> &paths, WalkMode walk, const SideOptions &options) {
    const Walked walked{paths, CollectShowItems(paths, walk), {}};
    std::vector<std::vector<std::vector<SideFile>>> found = CollectFiles({&walked}, options);
    std::vector<SideFile> files;
    for (auto &some : found[0])
        for (auto &file : some)
            files.push_back(std::move(file));
    return files;
}

std::array<SortedSide, 2> ReadSortedSides(const std::string &oldOperand, const std::string &newOperand,
                                          const SideOptions &options) {
    std::array<SortedSide, 2> sides;
    std::array<Walked, 2> walked;
    // Inventories are read on threads of their own, and the old tree walked
    // on one while the new tree is walked here; then the files of both trees
    // are looked up together, by one set of workers.
    std::vector<std::thread> readers, walkers;
    std::vector<const Walked *> trees;
    for (std::size_t k = 0; k < 2; ++k) {
        ReleaseSide &side = sides[k].side;
        side.name = k == 0 ? oldOperand : newOperand;
        side.inventory = options.inventories && LooksLikeInventory(side.name);
        if (side.inventory) {
            // Each sorted on its thread, the other side's being read or
            // sorted meanwhile.
            readers.emplace_back([&sorted = sides[k], &options] {
                ReadInventory(sorted.side.name, sorted.side, options.jobs);
                Sort(sorted);
            });
            continue;
        }
        Walked &walk = walked[k];
        walk.roots = {side.name};
        const auto walkIt = [&walk] {
            walk.items = CollectShowItems(walk.roots, WalkMode::kSkipLinks, &walk.warnings);
        };
        try {
            if (k == 0)
                walkers.emplace_back(walkIt);
            else
                walkIt();
        } catch (const std::system_error &) {
            walkIt();  // no thread to be had: walked here, one after the other
        }
        trees.push_back(&walk);
    }
    for (std::thread &walker : walkers)
        walker.join();
    for (const Walked *walk : trees)
        for (const std::string &warning : walk->warnings)
            ReportError(warning);
    std::vector<std::vector<std::vector<SideFile>>> found = CollectFiles(trees, options);
    auto next = found.begin();
    for (std::size_t k = 0; k < 2; ++k) {
        if (!sides[k].side.inventory) {
            FinishTree(sides[k].side, walked[k].items, std::move(*next++));
            Sort(sides[k]);
        }
    }
    for (std::thread &reader : readers)
        reader.join();
    return sides;
}
