// Comparing a parsed record with the record a test expects, field by field.
#ifndef TESTS_EXPECT_RECORD_H
#define TESTS_EXPECT_RECORD_H

#include "filever.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// The expected content of a record; every field left out is 0 or empty.
struct Rec {
    uint32_t level = 0;
    uint32_t flags = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string vendor{};
    std::string dateTime{};
    std::string machine{};
    std::string asd{};
    std::string lang{};
    std::string country{};
    std::string fixpak{};
    std::string fileVersion{};
    std::string description{};
};

// A record holding these fields, for code that takes a record.
template <std::size_t N>
void PutField(char (&field)[N], const std::string &text) {
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline FILEVERINFO MakeRecord(const Rec &r) {
    FILEVERINFO info{};
    info.ulFormatLevel = r.level;
    info.flFlags = r.flags;
    info.ulMajor = r.major;
    info.ulMinor = r.minor;
    info.ulBuild = r.build;
    PutField(info.szVendor, r.vendor);
    PutField(info.szDateTime, r.dateTime);
    PutField(info.szBuildMachine, r.machine);
    PutField(info.szASDFeatureID, r.asd);
    PutField(info.szLanguageCode, r.lang);
    PutField(info.szCountryCode, r.country);
    PutField(info.szFixPakVersion, r.fixpak);
    PutField(info.szFileVersion, r.fileVersion);
    PutField(info.szDescription, r.description);
    return info;
}

// The text of a fixed field, read no further than the field; a field without
// its NUL inside is a failure of its own.
template <std::size_t N>
std::string FieldText(const char (&field)[N], const char *name) {
    const std::size_t len = strnlen(field, N);
    EXPECT_LT(len, N) << name << " is not terminated inside its field";
    return std::string(field, len);
}

inline void ExpectRecord(const FILEVERINFO &r, const Rec &e) {
    // The record is packed: copy the numbers out before comparing them.
    const uint32_t level = r.ulFormatLevel, flags = r.flFlags;
    const uint32_t major = r.ulMajor, minor = r.ulMinor, build = r.ulBuild;
    EXPECT_EQ(level, e.level) << "ulFormatLevel";
    EXPECT_EQ(flags, e.flags) << "flFlags 0x" << std::hex << flags;
    EXPECT_EQ(major, e.major) << "ulMajor";
    EXPECT_EQ(minor, e.minor) << "ulMinor";
    EXPECT_EQ(build, e.build) << "ulBuild";
    EXPECT_EQ(FieldText(r.szVendor, "szVendor"), e.vendor) << "szVendor";
    EXPECT_EQ(FieldText(r.szDateTime, "szDateTime"), e.dateTime) << "szDateTime";
    EXPECT_EQ(FieldText(r.szBuildMachine, "szBuildMachine"), e.machine) << "szBuildMachine";
    EXPECT_EQ(FieldText(r.szASDFeatureID, "szASDFeatureID"), e.asd) << "szASDFeatureID";
    EXPECT_EQ(FieldText(r.szLanguageCode, "szLanguageCode"), e.lang) << "szLanguageCode";
    EXPECT_EQ(FieldText(r.szCountryCode, "szCountryCode"), e.country) << "szCountryCode";
    EXPECT_EQ(FieldText(r.szFixPakVersion, "szFixPakVersion"), e.fixpak) << "szFixPakVersion";
    EXPECT_EQ(FieldText(r.szFileVersion, "szFileVersion"), e.fileVersion) << "szFileVersion";
    EXPECT_EQ(FieldText(r.szDescription, "szDescription"), e.description) << "szDescription";
}

// Every text field keeps its NUL inside the field, whatever the outcome.
inline void ExpectFieldsTerminated(const FILEVERINFO &r) {
    FieldText(r.szVendor, "szVendor");
    FieldText(r.szDateTime, "szDateTime");
    FieldText(r.szBuildMachine, "szBuildMachine");
    FieldText(r.szASDFeatureID, "szASDFeatureID");
    FieldText(r.szLanguageCode, "szLanguageCode");
    FieldText(r.szCountryCode, "szCountryCode");
    FieldText(r.szFixPakVersion, "szFixPakVersion");
    FieldText(r.szFileVersion, "szFileVersion");
    FieldText(r.szDescription, "szDescription");
}

#endif  // TESTS_EXPECT_RECORD_H
