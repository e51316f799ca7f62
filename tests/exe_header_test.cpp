// The executable header source and the application type, over modules that
// the fixture writer makes, served from memory and from real files.
#include "context.h"
#include "exe_header.h"
#include "fake_host.h"
#include "lookup_helpers.h"
#include "module_writer.h"
#include "source_cascade.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using std::string;

// Some cases cut this text by position: its first six characters, "@#ACME", are what remains when
// a file ends six bytes into the description.
const string kSignature = "@#ACME:2.10#@ Serial port driver";

// Flags left out are 0, which is enough for the tests that look only at the description; the type
// tests pass window type or library flags here.
string Module(ModuleFormat format, const string &description, uint32_t flags = 0) {
    return WriteModule(ModuleSpec{format, description, flags});
}

// A module whose new header is replaced by other bytes.
string WithNewHeaderSignature(string bytes, const char (&signature)[3]) {
    // The parameter type char[3] admits only a two-character literal with its NUL, and just those
    // two characters are written. The rest of the header stays as it was, so a changed result
    // comes from the signature alone.
    bytes[kModuleNewHeaderAt] = signature[0];
    bytes[kModuleNewHeaderAt + 1] = signature[1];
    return bytes;
}

// Overwrites four bytes, lowest first, whatever the machine's own byte order: 0xFFFFFFF0 is stored
// as F0 FF FF FF. All four positions must already lie inside the string, since it is not grown.
string WithU32(string bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// What a lookup left behind: its return code, whether it counts as a text found, and the result
// buffer read as a C string. The buffer is kept even when nothing was found, so a case can demand
// that it is empty.
struct Outcome {
    uint32_t code;
    uint32_t found;
    string text;
};

// Runs the source on bytes served from memory, after leaving a longer text
// in the result buffer that must never show through.
Outcome ReadDescription(FakeHost &host, const string &bytes) {
    host.ServeFile("module", bytes);
    // The last byte is left out of the fill, so the x's do not overwrite the end of the buffer. A
    // source that forgets to end its text, or to empty the buffer on failure, shows up as trailing
    // x's in the outcome.
    std::memset(ClassicContext().cVersionBuf, 'x', sizeof ClassicContext().cVersionBuf - 1);
    char *room = ClassicContext().cVersionBuf;
    const SourceText got = OnLookupFile("module", GetVersionStringFromExehdr, room);
    // The file must be closed by the time OnLookupFile returns, on the failing paths as well as
    // the successful ones.
    EXPECT_EQ(host.OpenFiles(), 0);
    if (got.Found()) {
        // A text that is found has to lie in the buffer the caller passed, not in some other
        // storage.
        EXPECT_EQ(got.text.data(), room);
    }
    // Converting the buffer to a string stops at the first NUL, which is why the description "ab",
    // NUL, "cd" is expected as "ab".
    return Outcome{got.code, got.Found() ? 1u : 0u, room};
}

struct DescriptionCase {
    const char *what;
    string bytes;
    Outcome want;
};

// The wanted codes fall into groups. Without a leading MZ the code is 0 and nothing is found. Once
// MZ is there, a break on the way to the length byte (another signature, an offset of 0 or beyond
// the end, a header cut short) gives code 1. From the length byte on, the code is 0 again: an
// absent or empty description is not found, and a shortened one is returned as far as it goes.
TEST(ExeHeaderSource, ReadsTheModuleDescription) {
    const string lx = Module(ModuleFormat::kLX, kSignature);
    const string ne = Module(ModuleFormat::kNE, kSignature);
    // 255 is the largest length that the single length byte in front of the description can state.
    const string longest(255, 'd');
    // Several cuts leave half of a field. Keeping 62 bytes leaves two of the four at 0x3C (60 to
    // 63), and keeping 0x8A bytes of the LX header leaves two of the four at 0x88. Half an offset
    // must give code 1 and not be used as a number.
    const DescriptionCase cases[] = {
        {"LX module", lx, {0, 1, kSignature}},
        {"NE module", ne, {0, 1, kSignature}},
        {"255 bytes", Module(ModuleFormat::kLX, longest), {0, 1, longest}},
        {"empty description", Module(ModuleFormat::kNE, ""), {0, 0, ""}},
        {"description not a signature", Module(ModuleFormat::kLX, "Serial driver"), {0, 1, "Serial driver"}},
        {"NUL inside the description", Module(ModuleFormat::kLX, string("ab\0cd", 5)), {0, 1, "ab"}},
        {"no MZ: LX header first", lx.substr(kModuleNewHeaderAt), {0, 0, ""}},
        {"ZM is not MZ", "ZM" + lx.substr(2), {0, 0, ""}},
        {"PE new header", WithNewHeaderSignature(lx, "PE"), {1, 0, ""}},
        {"LE new header", WithNewHeaderSignature(lx, "LE"), {1, 0, ""}},
        {"L followed by E", WithNewHeaderSignature(ne, "LE"), {1, 0, ""}},
        {"new header offset 0 reads the MZ header", WithU32(lx, 0x3C, 0), {1, 0, ""}},
        {"table offset 0", WithU32(lx, kModuleNewHeaderAt + 0x88, 0), {1, 0, ""}},
        {"table beyond the file", WithU32(ne, kModuleNewHeaderAt + 0x2C, 1u << 30), {1, 0, ""}},
        {"new header beyond the file", WithU32(lx, 0x3C, 0xFFFFFFF0u), {1, 0, ""}},
        // Short files: bytes not delivered are absent.
        {"empty file", "", {0, 0, ""}},
        {"one byte", "M", {0, 0, ""}},
        {"MZ alone", "MZ", {1, 0, ""}},
        {"MZ header cut before its offset field", lx.substr(0, 62), {1, 0, ""}},
        {"new header cut before its signature", lx.substr(0, kModuleNewHeaderAt + 1), {1, 0, ""}},
        {"LX header cut before its table field", lx.substr(0, kModuleNewHeaderAt + 0x8A), {1, 0, ""}},
        {"NE header cut before its table field", ne.substr(0, kModuleNewHeaderAt + 0x2E), {1, 0, ""}},
        {"NE header cut behind its table field, the table beyond the end", ne.substr(0, kModuleNewHeaderAt + 0x30), {1, 0, ""}},
        {"length byte missing", lx.substr(0, kModuleNameTableAt), {1, 0, ""}},
        {"description cut by the end", lx.substr(0, kModuleNameTableAt + 1 + 6), {0, 1, kSignature.substr(0, 6)}},
        {"length byte only", lx.substr(0, kModuleNameTableAt + 1), {0, 0, ""}},
    };
    // 0 delivers all that is asked for, while 1 and 7 force short reads. The outcomes must be the
    // same for each limit, so a short read may not be taken for the end of the file.
    for (uint32_t maxDelivery : {0u, 1u, 7u}) {
        for (const DescriptionCase &c : cases) {
            SCOPED_TRACE(string(c.what) + ", reads of at most " + std::to_string(maxDelivery));
            // A new host for each case starts with no served files and with its counts at 0.
            FakeHost host;
            host.maxDelivery = maxDelivery;
            const Outcome got = ReadDescription(host, c.bytes);
            EXPECT_EQ(got.code, c.want.code);
            EXPECT_EQ(got.found, c.want.found);
            EXPECT_EQ(got.text, c.want.text);
        }
    }
}

// Each case fails one read of an otherwise good LX module. The numbering fixes the order in which
// the source reads: MZ header, new header, length byte, description. An additional or merged read
// in the source would shift these numbers.
TEST(ExeHeaderSource, HostFailuresAreReportedAndTheFileClosed) {
    const string lx = Module(ModuleFormat::kLX, kSignature);
    struct Case {
        const char *what;
        FakeHost::Op op;
        int nth;
        uint32_t failure;
        uint32_t want;
    };
    const Case cases[] = {
        {"MZ header read", FakeHost::kRead, 1, EIO, EIO},
        {"new header read", FakeHost::kRead, 2, EIO, EIO},
        // The host's code of the table step is not kept.
        {"length byte read", FakeHost::kRead, 3, EIO, FILEVER_ERROR_INTERNAL},
        {"description read", FakeHost::kRead, 4, EIO, EIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.FailCall(c.op, c.nth, c.failure);
        const Outcome got = ReadDescription(host, lx);
        EXPECT_EQ(got.code, c.want);
        EXPECT_EQ(got.found, 0u);
        // The buffer was full of x's before the call, so an empty text proves that the failing
        // path cleared it.
        EXPECT_EQ(got.text, "");
        // A balance of zero open files would also hold if the file had never been opened; the
        // count of closes shows that it was opened and closed once.
        EXPECT_EQ(host.Calls(FakeHost::kClose), 1);
    }
}

// No FakeHost is in place here, so the opens reach the file system. A directory, a missing name
// and a device are each refused with a code of their own.
TEST(ExeHeaderSource, ReadsRealFilesAndRefusesWhatIsNoFile) {
    TempDir dir;
    const string module = dir.Write("m.dll", Module(ModuleFormat::kNE, kSignature));
    char room[kVersionBufSize];
    const SourceText got = OnLookupFile(module.c_str(), GetVersionStringFromExehdr, room);
    EXPECT_EQ(got.code, 0u);
    EXPECT_EQ(got.text, kSignature);
    // One object serves all three attempts, so a refused Open must leave it fit for the next one.
    LookupFile file(ClassicContext().cBuf());
    EXPECT_EQ(file.Open(dir.Path().c_str()), static_cast<uint32_t>(EISDIR));
    EXPECT_EQ(file.Open((dir / "missing").c_str()), static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(file.Open("/dev/null"), static_cast<uint32_t>(ENXIO));
}

// The headers come from the head of the file that the type test read, which
// the scan then takes as its first chunk: a small module is read once.
TEST(ExeHeaderSource, ReadsTheHeadersFromTheHeadItHolds) {
    for (uint32_t delivery : {0u, 7u}) {
        SCOPED_TRACE(delivery);
        FakeHost host;
        host.maxDelivery = delivery;
        // The library type makes the module count as executable; with flags that give type 0, the
        // check below would not return 1.
        host.ServeFile("m", Module(ModuleFormat::kLX, kSignature, kLxLibraryType));
        LookupFile file(ClassicContext().cBuf());
        ASSERT_EQ(file.Open("m"), 0u);
        // This call has to come first: it reads the head that the description lookup then uses on
        // the same open file. OnLookupFile would not do here, as it closes the file after a single
        // function.
        EXPECT_EQ(FileIsExecutable(file), 1u);
        char room[kVersionBufSize];
        const SourceText got = GetVersionStringFromExehdr(file, room);
        EXPECT_EQ(got.code, 0u);
        EXPECT_EQ(got.text, kSignature);
        // Reads that deliver a few bytes each leave the rest to reads at
        // their own offsets.
        if (delivery == 0)
            EXPECT_EQ(host.Calls(FakeHost::kRead), 1);
        else
            EXPECT_GT(host.Calls(FakeHost::kRead), 1);
    }
}

// A library flag outranks the window type: an NE library with window type 2 gives 0x0010, not 2. A
// device driver gives 0 even with a window type, as do an unlisted window type such as 5, other
// signatures and headers cut short. None of these is an error, so the code stays 0 throughout.
TEST(ApplicationType, ComesFromTheModuleFlags) {
    struct Case {
        const char *what;
        string bytes;
        uint32_t want;
    };
    const Case cases[] = {
        {"NE program, window type 1", Module(ModuleFormat::kNE, "", WindowTypeFlags(1)), 1},
        {"NE program, window type 2", Module(ModuleFormat::kNE, "", WindowTypeFlags(2)), 2},
        {"NE program, window type 3", Module(ModuleFormat::kNE, "", WindowTypeFlags(3)), 3},
        {"NE program, type unspecified", Module(ModuleFormat::kNE, "", 0), 0},
        {"NE program, type 5", Module(ModuleFormat::kNE, "", WindowTypeFlags(5)), 0},
        {"NE library", Module(ModuleFormat::kNE, "", kNeLibraryFlag | WindowTypeFlags(2)), 0x0010},
        {"LX program, window type 3", Module(ModuleFormat::kLX, "", WindowTypeFlags(3)), 3},
        {"LX library", Module(ModuleFormat::kLX, "", kLxLibraryType | WindowTypeFlags(2)), 0x0010},
        {"LX protected-memory library", Module(ModuleFormat::kLX, "", kLxProtectedLibraryType), 0x0110},
        {"LX device driver", Module(ModuleFormat::kLX, "", kLxDeviceDriverType | WindowTypeFlags(2)), 0},
        {"PE", WithNewHeaderSignature(Module(ModuleFormat::kLX, "", WindowTypeFlags(2)), "PE"), 0},
        {"LE", WithNewHeaderSignature(Module(ModuleFormat::kLX, "", WindowTypeFlags(2)), "LE"), 0},
        {"plain MZ", "MZ" + string(62, '\0'), 0},
        {"text file", "@#ACME:1.0#@ not a program\n", 0},
        {"NE cut before its flags", Module(ModuleFormat::kNE, "", WindowTypeFlags(2)).substr(0, kModuleNewHeaderAt + 0x0D), 0},
        {"LX cut inside its flags", Module(ModuleFormat::kLX, "", WindowTypeFlags(2)).substr(0, kModuleNewHeaderAt + 0x12), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.ServeFile("f", c.bytes);
        // No case wants 99, so a function that returns without setting the type is caught.
        uint32_t type = 99;
        EXPECT_EQ(OnLookupFile("f", ApplicationTypeFromHeader, &type), 0u);
        EXPECT_EQ(type, c.want);
        // Executable means a type other than 0, so the device driver counts as not executable
        // although it is a well-formed module.
        EXPECT_EQ(OnLookupFile("f", FileIsExecutable), c.want != 0 ? 1u : 0u);
        EXPECT_EQ(host.OpenFiles(), 0);
    }
}

// The type is first read without trouble from the real file, which leaves 2 in the variable; the
// failing read afterwards must replace that by 0.
TEST(ApplicationType, FailsWhenTheFileCannotBeReadAndThenCountsAsNotExecutable) {
    TempDir dir;
    const string program = dir.Write("p.exe", Module(ModuleFormat::kLX, "", WindowTypeFlags(2)));
    uint32_t type = 0;
    EXPECT_EQ(OnLookupFile(program.c_str(), ApplicationTypeFromHeader, &type), 0u);
    EXPECT_EQ(type, 2u);

    FakeHost host;
    // The program's path is not served from memory, so calls go on to Linux and only the first
    // read fails. Open has to succeed without reading, or it would use up the chosen failure.
    host.FailCall(FakeHost::kRead, 1, EIO);
    LookupFile file(ClassicContext().cBuf());
    ASSERT_EQ(file.Open(program.c_str()), 0u);
    EXPECT_EQ(ApplicationTypeFromHeader(file, &type), static_cast<uint32_t>(EIO));
    EXPECT_EQ(type, 0u);
    // A head marked as held after the failure would let later calls work on bytes that never
    // arrived.
    EXPECT_FALSE(file.HasHead());
    // The failed read of the head is made again.
    EXPECT_EQ(FileIsExecutable(file), 1u);
}

}  // namespace
