// The lint and make operations when memory runs out: every allocation they
// make is failed in turn, and each call returns ENOMEM (or, once it needs
// no more, its answer), never an exception through the interface, and
// leaves nothing allocated. Operator new is replaced for this program
// alone, so it is a program of its own.
#include <filever.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long allocationsLeft = -1;  // the allocations that succeed before one fails; -1: all do

int failures = 0;

void Check(bool holds, const char *what, long at) {
    if (!holds) {
        std::fprintf(stderr, "failed: %s (allocation %ld failed)\n", what, at);
        ++failures;
    }
}

int Count(void *user, const FILEVERFINDING *) {
    ++*static_cast<int *>(user);
    return 1;
}

}  // namespace

void *operator new(std::size_t size) {
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void *block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

int main() {
    // A text with findings in most fields, and a record whose text is made
    // with a warning: both walks allocate all the way through.
    const char *text = "@#:300.1.2#@##1##Fri Oct 05 14:51:59 2000 B::::x9:MP:@@ built %F\r\n";
    FILEVERMAKE make{};
    make.ulForm = FILEVER_MAKE_EXTENDED;
    make.flMake = FILEVER_MAKE_DATE_SECONDS;
    make.pszVendor = "ACME";
    make.pszRevision = "300.1.2";
    make.pszDescription = "Serial port driver";
    make.pszBuildMachine = "BLD01";
    bool linted = false, made = false;
    for (long at = 0; !(linted && made) && at < 100000; ++at) {
        if (!linted) {
            int findings = 0;
            allocationsLeft = at;
            const uint32_t code = FileVerLintVersionString(text, Count, &findings);
            allocationsLeft = -1;
            Check(code == FILEVER_OK || code == ENOMEM, "lint: ENOMEM or the findings", at);
            linted = code == FILEVER_OK;
            if (linted)
                Check(findings > 5, "lint: every finding once memory suffices", at);
        }
        if (!made) {
            char buffer[256];
            uint32_t size = sizeof buffer;
            int warnings = 0;
            allocationsLeft = at;
            const uint32_t code =
                FileVerMakeVersionString(&make, buffer, &size, nullptr, nullptr, nullptr, Count, &warnings);
            allocationsLeft = -1;
            Check(code == FILEVER_OK || code == ENOMEM, "make: ENOMEM or the text", at);
            made = code == FILEVER_OK;
            if (made)
                Check(std::strncmp(buffer, "@#ACME:300.1.2#@##1##", 21) == 0 && warnings == 2,
                      "make: the text and its warnings once memory suffices", at);
        }
    }
    Check(linted && made, "both answer once memory suffices", 0);
    return failures == 0 ? 0 : 1;
}
