// What the stream tests look at: the contents of every kind a stream
// lookup meets (modules, plain bytes, descriptions far behind), written by
// the module writer, and the lookups' answers as values that compare and
// print. Shared by the stream lookups' tests and the fed lookups' tests, so
// that both run on the same table.
#ifndef FILEVER_TESTS_STREAM_CASES_H
#define FILEVER_TESTS_STREAM_CASES_H

#include "enumerated_texts.h"
#include "filever.h"
#include "memory_stream.h"
#include "module_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace stream_cases {

using std::string;
using namespace std::string_literals;

struct Answer {
    uint32_t code;
    string text;
    bool operator==(const Answer &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Answer &a) {
    return out << "{" << a.code << ", \"" << a.text.substr(0, 60) << "\"}";
}

using Lookup = uint32_t (*)(PFNFILEVERREAD, void *, char *, uint32_t *);
using FileLookup = uint32_t (*)(const char *, char *, uint32_t *);

inline Answer FromStream(Lookup lookup, MemoryStream &stream) {
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    const uint32_t code = lookup(MemoryStream::Read, &stream, buffer, &size);
    return {code, buffer};
}

inline Answer FromFile(FileLookup lookup, const char *path) {
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    const uint32_t code = lookup(path, buffer, &size);
    return {code, buffer};
}

struct Enumerated {
    uint32_t code = 0;
    std::vector<Text> texts;

    // The texts of one source, in the order handed over.
    std::vector<Text> Of(uint32_t source) const {
        std::vector<Text> of;
        std::copy_if(texts.begin(), texts.end(), std::back_inserter(of),
                     [&](const Text &t) { return t.source == source; });
        return of;
    }
};

inline Enumerated EnumerateStream(MemoryStream &stream, std::size_t stopAfter = 0) {
    Collector c{{}, stopAfter};
    const uint32_t code = FileVerEnumVersionStringsFromStream(MemoryStream::Read, &stream, Collector::Take, &c);
    return {code, c.texts};
}

inline Enumerated EnumerateFile(const char *path) {
    Collector c;
    const uint32_t code = FileVerEnumVersionStrings(path, Collector::Take, &c);
    return {code, c.texts};
}

// An answer lookup's code and what it wrote, as a value: the record is
// compared byte for byte, the text as far as its NUL (the bytes behind it
// are no part of the answer). `written` is false when the record was left
// as it was.
struct Chosen {
    uint32_t code = 0;
    bool written = false;
    uint32_t ulCode = 0, ulSource = 0, ulKind = 0, cchText = 0;
    uint64_t ullOffset = 0;
    string fvi;
    string text;
    bool operator==(const Chosen &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Chosen &c) {
    out << "{code " << c.code;
    if (c.written)
        out << ", parse " << c.ulCode << ", source " << c.ulSource << ", kind " << c.ulKind << ", at " << c.ullOffset
            << ", " << c.cchText << " \"" << c.text.substr(0, 60) << "\"";
    return out << "}";
}

// The code of an answer lookup and the record it was given, which began
// with ulSource 0 (no source has that number).
inline Chosen ChosenOf(uint32_t code, const FILEVERANSWER &a) {
    Chosen c;
    c.code = code;
    c.written = a.ulSource != 0;
    if (c.written) {
        c.ulCode = a.ulCode;
        c.ulSource = a.ulSource;
        c.ulKind = a.ulKind;
        c.cchText = a.cchText;
        c.ullOffset = a.ullOffset;
        c.fvi.assign(reinterpret_cast<const char *>(&a.fvi), sizeof a.fvi);
        c.text = a.szText;
    }
    return c;
}

// A record as the lookups get it: no source yet.
inline FILEVERANSWER Unwritten() {
    FILEVERANSWER a;
    std::memset(&a, 0, sizeof a);
    return a;
}

inline Chosen AnswerFromStream(MemoryStream &stream) {
    FILEVERANSWER a = Unwritten();
    const uint32_t code = FileVerGetAnswerFromStream(MemoryStream::Read, &stream, &a);
    return ChosenOf(code, a);
}

inline Chosen AnswerFromFile(const char *path) {
    FILEVERANSWER a = Unwritten();
    const uint32_t code = FileVerGetAnswerFromFile(path, &a);
    return ChosenOf(code, a);
}

inline string Lx(const string &description, uint32_t flags = WindowTypeFlags(2)) {
    return WriteModule(ModuleSpec{ModuleFormat::kLX, description, flags});
}

inline string Ne(const string &description, uint32_t flags = kNeLibraryFlag) {
    return WriteModule(ModuleSpec{ModuleFormat::kNE, description, flags});
}

inline void Put32(string &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A module whose description lies far behind its headers, as an LX linker
// puts the non-resident name table behind the pages: `filler` bytes between.
inline string FarDescription(const string &description, const string &filler) {
    string bytes = Lx("");
    bytes.resize(kModuleNameTableAt);
    bytes += filler;
    Put32(bytes, kModuleNewHeaderAt + 0x88, static_cast<uint32_t>(bytes.size()));
    bytes += static_cast<char>(description.size());
    return bytes + description + "\0\0\0"s;
}

// Random-looking bytes without "@#", "VerStamp" or NUL, and texts among them.
inline string Filler(std::size_t size, const string &texts = "") {
    string bytes(size, 'x');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7919) % 23);
    for (std::size_t i = 0; i + texts.size() < size && !texts.empty(); i += 50000)
        bytes.replace(i + 1000, texts.size(), texts);
    return bytes;
}

struct Contents {
    const char *name;
    string bytes;
};

inline std::vector<Contents> Samples() {
    const string texts = "\n@#A:zz#q\0 junk @#ACME:1.0#@ good\0VerStamp: one\0"s;
    return {
        {"LX program, signature", Lx("@#IBM:1.2#@ serial driver") + "@#OTHER:3.0#@ among the bytes\0"s},
        {"NE library, prose", Ne("common library of serial drivers") + texts + "VerStamp: two\0"s},
        {"LX, digits", Lx("1.2 release") + texts},
        {"LX device driver", Lx("@#DEV:1.0#@ not read", 0x20000) + texts},
        {"plain bytes", Filler(3000) + texts + Filler(200)},
        {"empty", ""},
        {"cut MZ", "MZ\x40"s},
        {"new header at 0", [] {
             string m = Lx("@#X:1.0#@ d");
             Put32(m, 0x3C, 0);
             return m;
         }()},
        {"description far behind", FarDescription("prose far behind", Filler(300000, texts))},
        {"signature far behind", FarDescription("@#FAR:2.1#@ at the end", Filler(150000, texts))},
    };
}

}  // namespace stream_cases

#endif  // FILEVER_TESTS_STREAM_CASES_H
