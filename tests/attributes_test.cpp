// Attribute queries: the reply lists the host layer builds, the two
// attribute sources of the cascade, and the Linux binding to "user."
// extended attributes.
#include "context.h"
#include "ea_lists.h"
#include "ea_sources.h"
#include "fake_host.h"
#include "lookup_helpers.h"
#include "module_writer.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using std::string;

// Puts the low byte first, so the bytes 39 00 00 00 in hex give 57. The last byte is widened to
// unsigned before its shift, because as an int a value of 0x80 or more would be shifted into the
// sign bit.
uint32_t U32At(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A query in a block of its own: a record, a name list of the given names
// and a reply list with the given room.
struct Query {
    // Aligned for the record that is built in its first bytes. No size is checked while it is
    // filled, so the names and the room asked for must fit in 2048 bytes together with the record.
    alignas(EAOP2) unsigned char block[2048] = {};
    // This pointer, like those inside the record, leads into this object's own block. A copied
    // Query would still refer to the block of the one it was copied from.
    EAOP2 *record = nullptr;
    // The first four bytes carry the room in and, after a successful query, the length used out.
    unsigned char *reply = nullptr;

    Query(const std::vector<string> &names, uint32_t room) {
        std::size_t at = sizeof(EAOP2);
        unsigned char *list = block + at;
        // Entries start behind the list's own 4-byte length, which is written last, once the end
        // is known.
        std::size_t pos = 4;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::size_t entry = pos;
            // Offset of the next entry, length byte, name and NUL: ".VERSION" takes 4 + 1 + 8 + 1
            // = 14 bytes.
            const std::size_t size = 4 + 1 + names[i].size() + 1;
            // An entry with a successor is padded to a multiple of 4, so 14 becomes 16; the last
            // one has 0 here and stays unpadded.
            const uint32_t next = i + 1 < names.size() ? static_cast<uint32_t>((size + 3) & ~std::size_t{3}) : 0;
            std::memcpy(list + entry, &next, 4);
            list[entry + 4] = static_cast<unsigned char>(names[i].size());
            std::memcpy(list + entry + 5, names[i].c_str(), names[i].size() + 1);
            pos = entry + (next != 0 ? next : size);
        }
        // The length counts its own four bytes: for ".VERSION" alone it is 4 + 14 = 18, and the
        // reply then starts at 20, the next multiple of 4.
        const auto listSize = static_cast<uint32_t>(pos);
        std::memcpy(list, &listSize, 4);
        reply = list + ((listSize + 3) & ~3u);
        std::memcpy(reply, &room, 4);
        // Placement new puts the record at the front of the block, where the code under test
        // expects it; nothing is allocated, so nothing has to be freed.
        record = new (block) EAOP2{reinterpret_cast<GEA2LIST *>(list), reinterpret_cast<FEA2LIST *>(reply), 0};
    }
};

// The entries of a reply list, walked by their next-entry offsets.
std::vector<std::pair<string, string>> Entries(const unsigned char *reply) {
    std::vector<std::pair<string, string>> entries;
    // At least one entry is taken for granted: a list of 4 bytes, which holds none, would be read
    // past its end.
    std::size_t at = 4;
    for (;;) {
        EXPECT_EQ(at % 4, 0u);
        const unsigned nameLength = reply[at + 5];
        // The value's length has 16 bits, low byte first. The name follows at byte 8 with a NUL
        // that its length leaves out, then the value, which has no terminator.
        const unsigned valueLength = reply[at + 6] | reply[at + 7] << 8;
        const char *name = reinterpret_cast<const char *>(reply + at + 8);
        EXPECT_EQ(name[nameLength], '\0');
        entries.emplace_back(string(name, nameLength), string(name + nameLength + 1, valueLength));
        const uint32_t next = U32At(reply + at);
        if (next == 0) {
            // The list length must end exactly behind the last value, without padding: ".VERSION"
            // with 5 bytes as the only entry gives 4 + 8 + 8 + 1 + 5 = 26.
            EXPECT_EQ(U32At(reply), at + 8 + nameLength + 1 + valueLength) << "list length";
            return entries;
        }
        at += next;
    }
}

// A name without a value still gets its entry, with an empty value, so replies keep the order and
// number of the names asked for. The NUL inside "x\0y" shows that lengths, not terminators, bound
// a value.
TEST(AttributeLists, ReplyHoldsOneAlignedEntryPerNameAndItsSizeIsKnownBeforehand) {
    std::map<string, string> values = {{".VERSION", "12345"}, {"a", string("x\0y", 3)}};
    Query query({".VERSION", "absent", "a"}, 200);
    ASSERT_EQ(AnswerAttributeQuery(query.record, sizeof(EAOP2), FetchFromMap, &values), 0u);
    const auto entries = Entries(query.reply);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<string, string>{".VERSION", "12345"}));
    EXPECT_EQ(entries[1], (std::pair<string, string>{"absent", ""}));
    EXPECT_EQ(entries[2], (std::pair<string, string>{"a", string("x\0y", 3)}));

    ReplyListSize size;
    // The entries take 22, 15 and 13 bytes; padding all but the last to a multiple of 4 gives 4 +
    // 24 + 16 + 13 = 57.
    for (const auto &[name, value] : entries)
        size.Add(name.size(), value.size());
    EXPECT_EQ(size.Total(), U32At(query.reply));
    // An empty list is its length field alone.
    EXPECT_EQ(ReplyListSize().Total(), 4u);
}

TEST(AttributeLists, QueriesThatDoNotFitOrAreMalformedAreRefused) {
    std::map<string, string> values = {{".VERSION", string(100, 'v')}};
    // The reply for ".VERSION" and its 100 bytes needs 4 + 8 + 9 + 100.
    EXPECT_EQ(AnswerAttributeQuery(Query({".VERSION"}, 121).record, 24, FetchFromMap, &values), 0u);
    // One byte short of the 121 needed; one short of the 21 that even an empty value takes; the
    // length field alone; and not even that. The temporary Query lives until the call has
    // returned, so its record pointer stays valid.
    for (uint32_t room : {120u, 20u, 4u, 0u})
        EXPECT_EQ(AnswerAttributeQuery(Query({".VERSION"}, room).record, 24, FetchFromMap, &values),
                  static_cast<uint32_t>(ERANGE))
            << room;
    // One byte less than the 24-byte record, with a reply area that would be large enough, so only
    // the record's size can be the reason.
    EXPECT_EQ(AnswerAttributeQuery(Query({".VERSION"}, 121).record, 23, FetchFromMap, &values),
              static_cast<uint32_t>(EINVAL));
    EXPECT_EQ(AnswerAttributeQuery(nullptr, 24, FetchFromMap, &values), static_cast<uint32_t>(EINVAL));

    // Name lists whose own fields contradict them.
    struct Bad {
        const char *what;
        // Counted from the start of the name list. In the sound list, byte 0 is the length 18,
        // byte 4 the next-entry offset 0, byte 8 the name length 8, and the name starts at byte 9.
        std::size_t at;
        unsigned char byte;
    };
    // A single low byte is enough to break a field. With a name length of 3, for example, the byte
    // at 9 + 3 is the 'R' of ".VERSION" where a NUL must stand.
    const Bad bads[] = {
        {"list length too short for its entry", 0, 8},
        {"name length past the list", 4 + 4, 40},
        {"name without its NUL where its length ends", 4 + 4, 3},
        {"next entry outside the list", 4, 64},
        {"next entry not aligned", 4, 2},
    };
    for (const Bad &bad : bads) {
        // Built anew for each case, since the damage stays in the block. The room of 500 is ample,
        // so a refusal cannot come from a reply that does not fit.
        Query query({".VERSION"}, 500);
        reinterpret_cast<unsigned char *>(query.record->fpGEA2List)[bad.at] = bad.byte;
        EXPECT_EQ(AnswerAttributeQuery(query.record, 24, FetchFromMap, &values), static_cast<uint32_t>(EINVAL)) << bad.what;
    }
}

TEST(AttributeLists, FirstValueTextStaysInsideTheReplyArea) {
    std::map<string, string> values = {{".ENHVERSION", MultiValuedText("@#ACME:1.0#@d")}};
    Query query({".ENHVERSION"}, 200);
    ASSERT_EQ(AnswerAttributeQuery(query.record, 24, FetchFromMap, &values), 0u);
    // 4 + 8 + 12 bytes of list length, entry header and name, and a value of 10 + 13, make 47.
    const std::size_t used = U32At(query.reply);
    ByteView text;
    ASSERT_TRUE(FirstValueText(ByteView{query.reply, used}, &text));
    EXPECT_EQ(string(reinterpret_cast<const char *>(text.data), text.size), "@#ACME:1.0#@d");
    // The cuts take away the value's last byte, then leave the 8-byte entry header incomplete (it
    // ends at 12), then leave nothing at all. Each must be refused rather than read beyond the
    // view.
    for (std::size_t cut : {used - 1, std::size_t{11}, std::size_t{9}, std::size_t{0}})
        EXPECT_FALSE(FirstValueText(ByteView{query.reply, cut}, &text)) << cut;
}

// A code of 0 with found 0 means that the source had no text and met no failure, which is a
// different answer from a nonzero code.
struct SourceOutcome {
    uint32_t code;
    uint32_t found;
    string text;
};

// Runs a source on a served file with an attribute value, after leaving a
// longer text in the result buffer.
using Source = SourceText (*)(ContextState &, LookupFile &, char *);

SourceOutcome RunSource(Source source, const char *name, const string *value, FakeHost &host) {
    host.ServeFile("f", "no text here");
    if (value != nullptr)
        host.ServeAttribute("f", name, *value);
    // Text left from before would otherwise be able to pass for a correct result.
    std::memset(ClassicContext().cVersionBuf, 'x', sizeof ClassicContext().cVersionBuf - 1);
    const SourceText got = OnLookupFile("f", source, ClassicContext().cVersionBuf);
    // Whatever the outcome, the served file must be closed again by now.
    EXPECT_EQ(host.OpenFiles(), 0);
    return SourceOutcome{got.code, got.Found() ? 1u : 0u, string(got.text)};
}

TEST(AttributeSources, TakeTheTextFromByteTenOfTheValue) {
    const string signature = "@#ACME:2.10#@ Serial port driver";
    struct Case {
        const char *what;
        const char *value;  // null: the attribute is absent
        std::size_t size;
        SourceOutcome want;
    };
    // The cases below keep pointers into these two strings, so both must outlive the table.
    const string multi = MultiValuedText(signature);
    const string withNul = MultiValuedText(string("ab\0cd", 5));
    // Byte 10 decides. The value that starts 2 bytes into withNul has the NUL of "ab\0cd" at its
    // byte 10, so its text is empty and counts as not found, although "c" follows.
    const Case cases[] = {
        {"multi-valued text", multi.data(), multi.size(), {0, 1, signature}},
        {"NUL inside the text ends it", withNul.data(), withNul.size(), {0, 1, "ab"}},
        {"no header: its first 10 bytes are lost", signature.data(), signature.size(), {0, 1, signature.substr(10)}},
        {"exactly 10 bytes", multi.data(), 10, {0, 0, ""}},
        {"11 bytes", multi.data(), 11, {0, 1, "@"}},
        {"text begins with NUL", withNul.data() + 2, 12, {0, 0, ""}},
        {"empty value", "", 0, {0, 0, ""}},
        {"absent", nullptr, 0, {0, 0, ""}},
    };
    const std::pair<Source, const char *> sources[] = {{GetVersionStringFromEAs, ".ENHVERSION"},
                                                       {GetOldVersionStringFromEAs, ".VERSION"}};
    for (auto [source, name] : sources) {
        for (const Case &c : cases) {
            SCOPED_TRACE(string(name) + ": " + c.what);
            FakeHost host;
            // The size is given because values may hold NUL bytes. A null pointer is passed on as
            // such, so that an absent attribute and one with an empty value remain separate cases.
            const string value = c.value != nullptr ? string(c.value, c.size) : string();
            const SourceOutcome got = RunSource(source, name, c.value != nullptr ? &value : nullptr, host);
            EXPECT_EQ(got.code, c.want.code);
            EXPECT_EQ(got.found, c.want.found);
            EXPECT_EQ(got.text, c.want.text);
        }
    }
}

TEST(AttributeSources, QueryTheirOwnNameWithTheirOwnRoomAndReportFailures) {
    const string enh = MultiValuedText("enh"), old = MultiValuedText("old");
    {
        FakeHost host;
        // Both attributes are on the file in the first run, so a source that asked for the wrong
        // name would return the other text.
        host.ServeAttribute("f", ".VERSION", old);
        // The reply gets the rest of the 1024-byte block behind the 24-byte
        // record and the name list; the value what is left behind the reply's
        // entry header and name.
        EXPECT_EQ(RunSource(GetVersionStringFromEAs, ".ENHVERSION", &enh, host).text, "enh");
        // The name list takes 4 + 4 + 1 + 11 + 1 = 21 bytes, hence 1024 - 24 - 21 = 979, of which
        // 955 remain for the value.
        EXPECT_EQ(host.LastValueRoom(), 979u - 4 - 8 - 12);
        EXPECT_EQ(RunSource(GetOldVersionStringFromEAs, ".VERSION", &old, host).text, "old");
        // The shorter name makes the list 18 bytes long, which leaves 982 for the reply and 961
        // for the value.
        EXPECT_EQ(host.LastValueRoom(), 982u - 4 - 8 - 9);
    }
    const std::pair<Source, const char *> sources[] = {{GetVersionStringFromEAs, ".ENHVERSION"},
                                                       {GetOldVersionStringFromEAs, ".VERSION"}};
    for (auto [source, name] : sources) {
        SCOPED_TRACE(name);
        // A refused list is no answer: the attribute is asked for by name.
        FakeHost refusesList;
        refusesList.FailCall(FakeHost::kListAttributes, 1, EIO);
        const SourceOutcome listRefused = RunSource(source, name, &old, refusesList);
        EXPECT_EQ(listRefused.code, 0u);
        EXPECT_EQ(listRefused.text, "old");
        EXPECT_EQ(refusesList.Calls(FakeHost::kGetAttribute), 1);

        FakeHost refusesQuery;
        refusesQuery.FailCall(FakeHost::kGetAttribute, 1, EIO);
        const SourceOutcome refused = RunSource(source, name, &old, refusesQuery);
        // A failed query is reported with the host's code, unlike an absent attribute, which gives
        // 0.
        EXPECT_EQ(refused.code, static_cast<uint32_t>(EIO));
        EXPECT_EQ(refused.found, 0u);
        EXPECT_EQ(refusesQuery.Calls(FakeHost::kClose), 1);
    }
    // One list call tells that a file has none of the attributes asked for.
    {
        FakeHost host;
        host.ServeFile("f", "no text here");
        host.ServeAttribute("f", "other", "x");
        // Both sources get the same open file, so what the first learns from the attribute list
        // can serve the second.
        LookupFile file(ClassicContext().cBuf());
        ASSERT_EQ(file.Open("f"), 0u);
        char room[kVersionBufSize];
        const SourceText enhanced = GetVersionStringFromEAs(ClassicContext(), file, room);
        const SourceText old = GetOldVersionStringFromEAs(ClassicContext(), file, room);
        EXPECT_EQ(enhanced.code, 0u);
        EXPECT_EQ(old.code, 0u);
        EXPECT_FALSE(enhanced.Found() || old.Found());
        EXPECT_EQ(host.Calls(FakeHost::kListAttributes), 1);
        EXPECT_EQ(host.Calls(FakeHost::kGetAttribute), 0);
    }
    // A value larger than the block's room for the reply.
    FakeHost host;
    // With its header the value has 2010 bytes, far above the 955 available; it is refused, not
    // cut to fit.
    const string huge = MultiValuedText(string(2000, 'h'));
    EXPECT_EQ(RunSource(GetVersionStringFromEAs, ".ENHVERSION", &huge, host).code, static_cast<uint32_t>(ERANGE));
}

TEST(LinuxAttributes, AreTheUserNamespaceAttributes) {
    TempDir dir;
    const string path = dir.Write("f.drv", "plain bytes");
    uint32_t size = 0;
    ASSERT_EQ(QueryPathAttributeSize(path.c_str(), &size), 0u);
    // No attribute has been set yet, so only the list's length field is counted.
    EXPECT_EQ(size, 4u);
    const string value = MultiValuedText("@#ACME:1.0#@ from an attribute");
    if (!SetUserAttribute(path, ".ENHVERSION", value))
        GTEST_SKIP() << "the file system here keeps no user. attributes: " << std::strerror(errno);
    // The file system has just accepted one attribute, so a refusal here is a failure and no
    // longer a reason to skip.
    ASSERT_TRUE(SetUserAttribute(path, "other", "12")) << std::strerror(errno);

    char room[kVersionBufSize];
    const SourceText enhanced = OnLookupFile(path.c_str(), GetVersionStringFromEAs, room);
    EXPECT_EQ(enhanced.code, 0u);
    EXPECT_EQ(enhanced.text, "@#ACME:1.0#@ from an attribute");
    const SourceText old = OnLookupFile(path.c_str(), GetOldVersionStringFromEAs, room);
    EXPECT_EQ(old.code, 0u);
    EXPECT_FALSE(old.Found());

    // The Linux table lists the user namespace alone, without its prefix.
    char names[256];
    uint32_t length = 0;
    ASSERT_EQ(kLinuxHostOps.listPathAttributes(path.c_str(), names, sizeof names, &length), 0u);
    std::vector<string> listed;
    // The names stand one behind the other, each ended by a NUL, so each step is the last name's
    // size plus 1.
    for (std::size_t at = 0; at < length; at += listed.back().size() + 1)
        listed.emplace_back(names + at);
    // The file system chooses the order of the names, so they are sorted before the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<string>{".ENHVERSION", "other"}));
    // The two names need 12 + 6 = 18 bytes; too small a buffer yields an error, not a shortened
    // list.
    EXPECT_EQ(kLinuxHostOps.listPathAttributes(path.c_str(), names, 5, &length), static_cast<uint32_t>(ERANGE));

    // Both entries are a multiple of 4 bytes long (60 and 16), so the size
    // does not depend on the order in which the file system lists them.
    ReplyListSize want;
    want.Add(std::strlen(".ENHVERSION"), value.size());
    want.Add(std::strlen("other"), 2);
    ASSERT_EQ(QueryPathAttributeSize(path.c_str(), &size), 0u);
    // 4 + 60 + 16 = 80.
    EXPECT_EQ(size, want.Total());

    // By path, in a reply area of exactly the size needed.
    ReplyListSize one;
    one.Add(std::strlen(".ENHVERSION"), value.size());
    std::vector<unsigned char> reply(one.Total());
    ASSERT_EQ(QueryPathAttribute(path.c_str(), ".ENHVERSION", reply.data(), static_cast<uint32_t>(reply.size())), 0u);
    const auto entries = Entries(reply.data());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, value);
    // The same area is used again, so the empty value also shows that the earlier answer was
    // replaced.
    ASSERT_EQ(QueryPathAttribute(path.c_str(), ".VERSION", reply.data(), static_cast<uint32_t>(reply.size())), 0u);
    EXPECT_EQ(Entries(reply.data())[0].second, "");
    // The list length, entry header and name alone need 4 + 8 + 12 = 24 bytes.
    EXPECT_EQ(QueryPathAttribute(path.c_str(), ".ENHVERSION", reply.data(), 20), static_cast<uint32_t>(ERANGE));
    EXPECT_EQ(QueryPathAttributeSize((dir / "missing").c_str(), &size), static_cast<uint32_t>(ENOENT));
}

// The program of that name on PATH, or "" when there is none.
string OnPath(const string &name) {
    const char *path = std::getenv("PATH");
    // A PATH that is not set counts as empty, because building a string from a null pointer is
    // undefined.
    std::istringstream dirs(path != nullptr ? path : "");
    for (string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

TEST(LinuxAttributes, AttributeSetWithSetfattrIsRead) {
    const string setfattr = OnPath("setfattr");
    if (setfattr.empty())
        GTEST_SKIP() << "setfattr (Debian's attr package) is not installed";
    TempDir dir;
    // The bytes hold no signature, so the text expected at the end can only come from the
    // attribute.
    const string path = dir.Write("tool.exe", "no signature among these bytes");
    const string value = MultiValuedText("@#ACME:4.2#@ set by setfattr");
    std::ostringstream hex;
    hex << "0x" << std::hex;
    // Going through unsigned char keeps bytes from 0x80 up from turning negative, and the added
    // zero gives two digits per byte: 10 becomes "0a".
    for (unsigned char c : value)
        hex << (c < 16 ? "0" : "") << static_cast<unsigned>(c);
    // The first dot ends the "user." namespace and the second belongs to the name ".ENHVERSION".
    const ToolRun run = RunTool(setfattr, {"-n", "user..ENHVERSION", "-v", hex.str(), path});
    if (run.status != 0 && run.err.find("Operation not supported") != string::npos)
        GTEST_SKIP() << "the file system here keeps no user. attributes: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;

    char buffer[512];
    // Tells the library how much the buffer can hold.
    uint32_t size = sizeof buffer;
    EXPECT_EQ(FileVerGetVersionStringFromFile(path.c_str(), buffer, &size), 0u);
    EXPECT_STREQ(buffer, "@#ACME:4.2#@ set by setfattr");
}

}  // namespace
