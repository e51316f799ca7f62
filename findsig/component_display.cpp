#include "component_display.h"

#include "shown_text.h"
#include "terminal_text.h"

#include <cstring>
#include <string>

namespace {

// A text field of the record, at most the whole field.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Prints an optional field's line when the field is not empty.
template <std::size_t N>
void PrintIfPresent(const char *format, const char (&field)[N]) {
    if (field[0] != '\0')
        PrintText(stdout, format, Field(field).c_str());
}

}  // namespace

void DisplayVersionComponents(const char *text, FILEVERINFO record) {
    PrintText(stdout, "Signature:       %s\n", text);
    PrintText(stdout, "Vendor:          %s\n", Field(record.szVendor).c_str());
    PrintText(stdout, "Revision:        %lu.%02lu%s\n", static_cast<unsigned long>(record.ulMajor),
              static_cast<unsigned long>(record.ulMinor), RevisionSuffix(text).c_str());
    // "Date/Time:" and "Build Machine:" put their values one column earlier
    // than the other labels.
    PrintIfPresent("Date/Time:      %s\n", record.szDateTime);
    PrintIfPresent("Build Machine:  %s\n", record.szBuildMachine);
    PrintIfPresent("Language Code:   %s\n", record.szLanguageCode);
    PrintIfPresent("Country Code:    %s\n", record.szCountryCode);
    if ((record.flFlags & FV_UNIPROCESSOR) != 0)
        std::fputs("Uniprocessor only\n", stdout);
    PrintIfPresent("ASD Feature ID:  %s\n", record.szASDFeatureID);
    PrintIfPresent("FixPak Version:  %s\n", record.szFixPakVersion);
    PrintIfPresent("File Version:    %s\n", record.szFileVersion);
    PrintText(stdout, "Description:     %s\n", Field(record.szDescription).c_str());
}
