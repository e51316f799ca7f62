// The sample file the repository ships, and the signatures the project's
// own binaries carry, as the built tool reports them.
#include "banner.h"
#include "module_writer.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using std::string;

const string kBanner = "Sigview Display Facility " + BannerVersion(kBuildDate, kBuildTime);
const string kSample = string(FILEVER_SOURCE_DIR) + "/samples/serial.dll";

// Reads in binary mode, so line ends and NULs arrive unchanged. A file that cannot be opened gives
// an empty string, which then fails the comparison with the written module.
string ReadFile(const string &path) {
    std::ifstream in(path, std::ios::binary);
    return string(std::istreambuf_iterator<char>(in), {});
}

// Compares the shipped sample byte for byte with what WriteModule makes of the same description,
// then checks the whole report on it. A mismatch in the first check does not end the test, so the
// report is compared as well.
TEST(Sample, IsTheFixtureWritersLibraryAndReportsInFull) {
    const ModuleSpec module{ModuleFormat::kLX,
                          "@#SAMPLE:2.10.7#@##1##Thu Dec 31 07:00:00 2026 BUILD01:F123:EN:US:27:U:FP3@@ Sample serial "
                          "port library",
                          kLxLibraryType};
    EXPECT_EQ(ReadFile(kSample), WriteModule(module)) << "remake it with: make_module lx 0x8000 DESCRIPTION samples/serial.dll";

    const ToolRun run = RunTool(SIGVIEW_PATH, {kSample});
    // The expected lines follow the fields of the description: U gives "Uniprocessor only", and
    // File Version ends in the 27 of its own field, while Revision keeps the 7 of 2.10.7.
    EXPECT_EQ(run.out, kBanner +
                           "Signature:       " + module.description + "\n"
                           "Vendor:          SAMPLE\n"
                           "Revision:        2.10.7\n"
                           "Date/Time:      Thu Dec 31 07:00:00 2026\n"
                           "Build Machine:  BUILD01\n"
                           "Language Code:   EN\n"
                           "Country Code:    US\n"
                           "Uniprocessor only\n"
                           "ASD Feature ID:  F123\n"
                           "FixPak Version:  FP3\n"
                           "File Version:    2.10.27\n"
                           "Description:     Sample serial port library\n");
    EXPECT_EQ(run.err, "");
}

// The tool and the shared library each carry a signature of their own,
// stamped with the project's version and their build's date and time.
TEST(Sample, ToolAndSharedLibraryReportTheirOwnSignatures) {
    const struct {
        const char *path;
        const char *description;
    } binaries[] = {
        {SIGVIEW_PATH, "sigview - show the version signature of a file"},
        {FILEVER_SHARED_PATH, "filever library - find, parse, compare and pack version signatures"},
    };
    for (const auto &binary : binaries) {
        SCOPED_TRACE(binary.path);
        const ToolRun run = RunTool(SIGVIEW_PATH, {binary.path});
        EXPECT_EQ(run.err, "");
        // Searching backwards from position 0 can match only at the start of the output, so this
        // is a prefix test.
        ASSERT_EQ(run.out.rfind(kBanner + "Signature:       @#filever:1.0#@##1##", 0), 0u) << run.out;
        // The date and time depend on the build, so the search text stops in front of them.
        EXPECT_NE(run.out.find("\nVendor:          filever\nRevision:        1.00\nDate/Time:      "), string::npos);
        // One string spans three lines, so it matches only when no other line, such as a language
        // code, stands between them.
        EXPECT_NE(run.out.find("\nBuild Machine:  linux\nFile Version:    1.0\nDescription:     " +
                               string(binary.description) + "\n"),
                  string::npos)
            << run.out;
    }
}

}  // namespace
