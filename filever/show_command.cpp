#include "show_command.h"

#include "answer_lines.h"
#include "archive_library.h"
#include "archive_members.h"
#include "content_hash.h"
#include "field_text.h"
#include "inventory_paths.h"
#include "library_answers.h"
#include "member_bytes.h"
#include "output.h"
#include "progress.h"
#include "sbom_writer.h"
#include "tree_walk.h"
#include "worker_threads.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What one chunk of the list came to: its lines, and what the exit status
// needs to know of it.
struct Tally {
    std::size_t shown = 0;  // answers written, descriptions included
    bool unreadable = false;
};

// Shows the items of a chunk. With --archives a file that is an archive
// shows its members instead, each as a file of its own.
class ItemShower final : private MemberVisitor {
public:
    ItemShower(const ShowOptions &options, FILEVERCONTEXT &context, ChunkOutput &out, ProgressLine &progress)
        : options_(options),
          context_(context),
          out_(out),
          progress_(progress),
          archives_(options.archiveBounds),
          fed_(context) {
        if (options.hash)
            hash_.emplace(context);
    }

    void Show(const ShowItem &item) {
        switch (item.what) {
        case ShowItem::What::kFile:
            if (item.named && item.path == "-")
                ShowStandardInput(item);
            else if (!options_.archives || !ShowArchive(item))
                ShowFile(item);
            return;
        case ShowItem::What::kDirectory: {
            // The code that the lookups give a directory.
            FileAnswer answer;
            answer.code = FILEVER_ERROR_BAD_PATH;
            answer.outcome = Outcome::kUnreadable;
            Refuse(FileSubject(item), answer, "is a directory (use -r)");
            return;
        }
        case ShowItem::What::kUnlisted: {
            FileAnswer answer;
            answer.code = static_cast<uint32_t>(item.error);
            answer.outcome = Outcome::kUnreadable;
            Refuse(FileSubject(item), answer, std::string("cannot list: ") + std::strerror(item.error));
            return;
        }
        }
    }

    const Tally &Result() const { return tally_; }

private:
    // With --hash a subject carries its path inside its side and the digest
    // of its bytes, which the lookup fills in.
    Subject FileSubject(const ShowItem &item) {
        Subject subject;
        subject.path = item.path;
        subject.column = PathColumn(item.path, options_.archives);
        if (hash_) {
            subject.inside = InsideOf(item);
            digest_ = {};
            subject.digest = &digest_;
        }
        return subject;
    }
    // Where an item lies inside its side: below the PATH it was met in, or
    // with --relative-to below that root.
    std::string InsideOf(const ShowItem &item) const {
        if (options_.relativeTo.empty())
            return PathInside(item.path, item.named, options_.paths);
        return PathInside(item.path, NamedInside(item.path, item.named, options_.relativeTo), {options_.relativeTo});
    }
    Subject MemberSubject(const MemberName &member) {
        Subject subject;
        subject.path = member.Path();
        subject.column = MemberColumn(member);
        subject.member = &member;
        if (hash_) {
            subject.inside = MemberInside(archiveInside_, NamedInside(archive_->path, archive_->named, options_.relativeTo),
                                          archive_->path, subject.path);
            digest_ = {};
            subject.digest = &digest_;
        }
        return subject;
    }

    // A file met in a walk is opened by its name in its directory, held
    // open for the files of the directory that follow; its lines and
    // reasons still give its whole path.
    void ShowFile(const ShowItem &item) {
        const Subject file = FileSubject(item);
        if (hash_)
            hash_->Begin();
        if (options_.all) {
            const uint32_t code = LookUpAllTexts(context_, item.path, EachText(file));
            if (hash_)
                digest_ = hash_->Take();
            WriteHeldTexts(file);
            EndOfTexts(file, code);
        } else {
            const FileAnswer answer = LookUpItem(context_, directories_, item);
            if (hash_)
                digest_ = hash_->Take();
            ShowAnswer(file, answer);
        }
        progress_.FileDone();
    }

    // Standard input ("-"), read once as one stream: with --archives an
    // archive's members, else its bytes.
    void ShowStandardInput(const ShowItem &item) {
        members_ = {};
        archive_ = &item;
        if (options_.archives) {
            archives_.ReadStream(STDIN_FILENO, item.path, *this);
            ArchiveShown(item);
            return;
        }
        Begin(nullptr);
        StreamBlocks stream(STDIN_FILENO);
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        bool wanted = true;
        while (wanted && stream.Next(&data, &size))
            wanted = Feed(data, size);
        End(stream.failure ? &*stream.failure : nullptr);
    }

    // The members of the file, when it is an archive.
    bool ShowArchive(const ShowItem &item) {
        members_ = {};
        archive_ = &item;
        if (hash_)
            archiveInside_ = InsideOf(item);
        if (!archives_.Read(item.path, *this))
            return false;
        ArchiveShown(item);
        return true;
    }

    // An archive that holds no regular member behaves as a file without a
    // text; members listed with --missing stand for one whose members hold
    // none.
    void ArchiveShown(const ShowItem &item) {
        if (members_.told == 0) {
            FileAnswer none;
            none.code = FILEVER_ERROR_NOT_FOUND;
            none.outcome = Outcome::kNothing;
            NoText(FileSubject(item), none);
            progress_.FileDone();
        }
    }

    // A lookup of a member, or of standard input that is no archive. Until
    // it ends or is dropped it may turn out to be an archive's: its lines
    // are held, and dropped with it.
    void Begin(const MemberName *member) override {
        subject_ = member != nullptr ? MemberSubject(*member) : FileSubject(*archive_);
        if (hash_)
            memberHash_.Reset();
        tentative_ = true;
        heldFrom_ = out_.text.size();
        shownBefore_ = tally_.shown;
        fed_.Begin(options_.all ? EachText(subject_) : nullptr);
    }

    void Attribute(uint32_t source, const void *value, std::size_t size) override {
        fed_.Attribute(source, value, size);
    }

    // With --hash every byte is wanted, the lookup's answer decided or not.
    bool Feed(const unsigned char *data, std::size_t size) override {
        if (hash_)
            memberHash_.Update(data, size);
        return fed_.Feed(data, size) || hash_.has_value();
    }

    void Kept() override { tentative_ = false; }

    void Drop() override {
        tentative_ = false;
        ForgetHeldTexts();
        out_.text.resize(heldFrom_);
        tally_.shown = shownBefore_;
    }

    // A member whose bytes stopped coming is reported as such, behind the
    // answer its bytes so far gave, if any: a later text might have come
    // before it.
    void End(const ReadFailure *failure) override {
        tentative_ = false;
        const FileAnswer answer = fed_.End();
        if (hash_) {
            digest_ = memberHash_.Finish();
            digest_.known = digest_.known && failure == nullptr;
        }
        WriteHeldTexts(subject_);
        if (failure != nullptr) {
            if (!options_.all && answer.outcome == Outcome::kFound)
                ShowAnswer(subject_, answer);
            Failed(subject_, *failure);
        } else if (options_.all) {
            EndOfTexts(subject_, answer.code);
        } else {
            ShowAnswer(subject_, answer);
        }
        if (subject_.member != nullptr) {
            MemberDone();
        } else {
            // Standard input, looked up as the bytes of no archive, is told
            // of as one file.
            ++members_.told;
            progress_.FileDone();
        }
    }

    void Refused(const MemberName &member, const ReadFailure &failure) override {
        Failed(MemberSubject(member), failure);
        MemberDone();
    }

    void Nested(const MemberName &) override {}

    // A nested archive without members: its bytes went to its reader, not
    // to a hash.
    void Empty(const MemberName &member) override {
        FileAnswer none;
        none.code = FILEVER_ERROR_NOT_FOUND;
        none.outcome = Outcome::kNothing;
        NoText(MemberSubject(member), none);
        MemberDone();
    }

    void ArchiveFailed(const MemberName *within, const ReadFailure &failure) override {
        Failed(within != nullptr ? MemberSubject(*within) : FileSubject(*archive_), failure);
        ++members_.told;
    }

    // A warning goes to standard error and leaves the exit status be;
    // damage is reported as a member or an archive that could not be read.
    void Warning(const MemberName *about, const MemberName *within, const std::string &words, bool damage) override {
        const Subject subject = about != nullptr    ? MemberSubject(*about)
                                : within != nullptr ? MemberSubject(*within)
                                                    : FileSubject(*archive_);
        if (damage)
            Failed(subject, {EIO, words});
        else
            ReportError(subject.column + ": warning: " + words);
    }

    void MemberDone() {
        ++members_.told;
        progress_.FileDone();
        out_.Spill();
    }

    void ShowAnswer(const Subject &subject, const FileAnswer &answer) {
        switch (answer.outcome) {
        case Outcome::kFound:
            Write(subject, answer, "");
            Shown();
            return;
        case Outcome::kNothing:
            NoText(subject, answer);
            return;
        case Outcome::kUnparsable:
        case Outcome::kUnlikely:
            NoAnswer(subject, answer);
            return;
        default:
            Refuse(subject, answer, ReasonFor(answer.outcome, answer.code, subject.path, kNoVersionText));
            return;
        }
    }

    // Each text's line is written as it comes, so that a file with millions
    // of texts is never held whole; but with --hash, whose size and SHA-256
    // every line of the file carries, the texts wait for the file's last
    // byte. A text that show would take as the file's answer makes the file
    // one that answers.
    std::function<void(const FileAnswer &text)> EachText(const Subject &subject) {
        textsAnswer_ = false;
        return [this, &subject](const FileAnswer &text) {
            std::string reason =
                text.outcome == Outcome::kFound ? "" : ReasonFor(text.outcome, text.code, subject.path, "");
            if (!hash_) {
                Write(subject, text, reason);
            } else if (const std::size_t cost = sizeof(text) + text.text.size() + reason.size();
                       cost <= kHeldTextsRoom - heldBytes_) {
                heldBytes_ += cost;
                heldTexts_.emplace_back(text, std::move(reason));
            } else {
                ++unheld_;
            }
            if (text.outcome == Outcome::kFound) {
                Shown();
                textsAnswer_ = true;
            }
            if (!tentative_)
                out_.Spill();
        };
    }

    // --all --hash: the lines of the file's texts, its digest now known;
    // then, for a file of more texts than are held, how many are not listed.
    void WriteHeldTexts(const Subject &subject) {
        for (const auto &[text, reason] : heldTexts_)
            Write(subject, text, reason);
        if (unheld_ != 0)
            Failed(subject, {EFBIG, std::to_string(unheld_) + " more texts not listed: more than " +
                                        std::to_string(kHeldTextsRoom >> 20) +
                                        " MiB of texts held until the hash is known"});
        ForgetHeldTexts();
        if (!tentative_)
            out_.Spill();
    }

    // What the enumeration's code says once every text has been shown. A
    // source that could not be read fails the file only as it fails show's
    // answer: when no text answers.
    void EndOfTexts(const Subject &subject, uint32_t code) {
        FileAnswer none;
        none.code = code;
        none.outcome = LookupOutcome(code, false);
        if (none.outcome == Outcome::kNothing)
            NoText(subject, none);
        else if (none.outcome != Outcome::kFound && !textsAnswer_)
            Refuse(subject, none, ReasonFor(none.outcome, code, subject.path, kNoVersionText));
    }

    // A file without a text says nothing, as grep says nothing of a file
    // without a match: the exit status tells. --missing lists it.
    void NoText(const Subject &subject, const FileAnswer &answer) {
        if (options_.missing || options_.hash)
            Write(subject, answer, kNoVersionText);
    }

    // A file whose best text is malformed or unlikely has no answer either:
    // --malformed lists it with that text, and so does --missing, which
    // lists every file without an answer.
    void NoAnswer(const Subject &subject, const FileAnswer &answer) {
        if (options_.malformed || options_.missing || options_.hash)
            Write(subject, answer, ReasonFor(answer.outcome, answer.code, subject.path, ""));
    }

    // A member or an archive that could not be read.
    void Failed(const Subject &subject, const ReadFailure &failure) {
        FileAnswer answer;
        answer.code = failure.code;
        answer.outcome = Outcome::kUnreadable;
        Refuse(subject, answer, failure.reason);
    }

    // A file with no answer to show, for the reason given.
    void Refuse(const Subject &subject, const FileAnswer &answer, const std::string &reason) {
        ReportError(subject.column + ": " + reason);
        tally_.unreadable = tally_.unreadable || answer.outcome == Outcome::kUnreadable ||
                            answer.outcome == Outcome::kInternal;
        if (options_.json)
            Write(subject, answer, reason);
    }

    // A line of a file or a text; one that could not be read has its line in
    // JSON only, its error going to standard error.
    void Write(const Subject &subject, const FileAnswer &answer, const std::string &error) {
        if (options_.json)
            AppendJsonLine(out_.text, subject, answer, error, options_.missing || options_.hash);
        else if (answer.outcome != Outcome::kUnreadable && answer.outcome != Outcome::kInternal)
            AppendLine(out_.text, subject.column, answer, options_.all, subject.digest);
    }

    void Shown() {
        ++tally_.shown;
        progress_.TextsFound(1);
    }

    const ShowOptions &options_;
    FILEVERCONTEXT &context_;
    ChunkOutput &out_;
    ProgressLine &progress_;
    Tally tally_;
    bool textsAnswer_ = false;  // --all: a text of the file being listed answers
    // --all --hash: the texts of the file being listed and the reason of
    // each that is no answer, until its digest is known; the bytes they
    // take, at most kHeldTextsRoom, so that a file of millions of texts
    // cannot take the memory; and how many came beyond that.
    static constexpr std::size_t kHeldTextsRoom = std::size_t{16} << 20;
    std::vector<std::pair<FileAnswer, std::string>> heldTexts_;
    std::size_t heldBytes_ = 0;
    std::size_t unheld_ = 0;

    void ForgetHeldTexts() {
        heldTexts_.clear();
        heldBytes_ = 0;
        unheld_ = 0;
    }
    ArchiveReader archives_;
    ItemDirectory directories_;
    FedLookup fed_;
    // --hash: the observer of the context's file lookups, the hash of the
    // member being read, and the digest of the subject being shown.
    std::optional<ObservedHash> hash_;
    Sha256 memberHash_;
    ContentDigest digest_;
    std::string archiveInside_;
    // The archive being shown, and what its members have come to.
    const ShowItem *archive_ = nullptr;
    struct {
        std::size_t told = 0;  // members and archives the reader told of, but for nested ones read,
                               // and standard input looked up as bytes, being no archive
    } members_;
    // The lookup begun: its subject; whether it may still be dropped, with
    // where its lines begin and the answers shown before it.
    Subject subject_;
    bool tentative_ = false;
    std::size_t heldFrom_ = 0;
    std::size_t shownBefore_ = 0;
};

}  // namespace

namespace {

// The seconds of SOURCE_DATE_EPOCH when it holds a number, else now.
int64_t DocumentTime() {
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char *end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && seconds >= 0)
            return seconds;
    }
    return static_cast<int64_t>(std::time(nullptr));
}

// --sbom=cyclonedx: the files' answers as one document; the files that
// could not be read are reported, and give status 3.
int ShowDocument(const ShowOptions &options) {
    SideOptions read;
    read.inventories = false;
    read.loose = options.loose;
    read.archives = options.archives;
    read.archiveBounds = options.archiveBounds;
    read.jobs = options.jobs;
    const std::vector<SideFile> files = ReadFiles(options.paths, options.walk, read);
    bool unreadable = false;
    bool answered = false;
    for (const SideFile &file : files) {
        if (file.state == SideFile::State::kUnreadable) {
            ReportError(FieldText(file.path) + ": " + file.error);
            unreadable = true;
        }
        answered = answered || file.state == SideFile::State::kAnswer;
    }
    SbomOptions sbom;
    sbom.hashes = options.hash;
    sbom.toolVersion = FILEVER_COMMAND_VERSION;
    sbom.timestamp = DocumentTime();
    if (const int status = Print(CycloneDxDocument(files, sbom)); status != kStatusOk)
        return status;
    return unreadable ? kStatusUnreadable : answered ? kStatusOk : kStatusNotFound;
}

// The part of --part=K/N: the K-th of every N items, in the walk's order,
// so that N runs over the same PATHs share their files between them.
std::vector<ShowItem> PartOf(std::vector<ShowItem> items, uint64_t part, uint64_t parts) {
    std::vector<ShowItem> taken;
    taken.reserve(items.size() / parts + 1);
    for (std::size_t i = static_cast<std::size_t>(part - 1); i < items.size(); i += static_cast<std::size_t>(parts))
        taken.push_back(std::move(items[i]));
    return taken;
}

}  // namespace

int RunShow(const ShowOptions &options) {
    // libarchive is loaded before any file is looked at, so that a host
    // without it refuses --archives at once rather than file by file.
    if (std::string why; options.archives && LoadedArchiveLibrary(&why) == nullptr) {
        ReportError("cannot read archives: " + FieldText(why));
        return kStatusUnreadable;
    }
    if (options.sbom)
        return ShowDocument(options);
    ProgressLine progress(ProgressWanted(options.noProgress));
    std::vector<ShowItem> items = CollectShowItems(options.paths, options.walk, nullptr, options.shallow);
    if (options.parts > 1)
        items = PartOf(std::move(items), options.part, options.parts);
    std::atomic<std::size_t> shown{0};
    // A chunk's status is 3 when one of its files could not be read; which
    // files showed a text is counted across the chunks.
    const auto chunk = [&](std::size_t begin, std::size_t end, FILEVERCONTEXT &context, ChunkOutput &out) {
        if (options.loose)
            FileVerSetAnswerRule(&context, FILEVER_RULE_LOOSE);
        ItemShower shower(options, context, out, progress);
        for (std::size_t i = begin; i < end; ++i) {
            shower.Show(items[i]);
            out.Spill();
        }
        shown += shower.Result().shown;
        return shower.Result().unreadable ? kStatusUnreadable : kStatusOk;
    };
    const int status = RunInThreads(items.size(), options.jobs, chunk);
    if (status != kStatusOk)
        return status;
    return shown > 0 ? kStatusOk : kStatusNotFound;
}
