/*
 * Builds messages in two ways: a small reader of the format that escapes control bytes in "%s"
 * texts, and the C library's formatting, which leaves bytes alone. FormatText chooses by its flag
 * and returns the string, while PrintText chooses by whether the stream is a terminal and writes
 * the result. Both open and close the argument list themselves; the helpers only consume it.
 */
#include "terminal_text.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// The message formats of the tool as printf formats them, the texts of "%s"
// shown through ShowControls. Only the conversions the messages use are
// known; any other is a fault in the program's own formats.
std::string FormatShowingControls(const char *format, va_list args) {
    std::string out;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char *conversionStart = p++;
        if (*p == '%') {
            out += '%';
            continue;
        }
        p += std::strspn(p, "-+ #0");
        p += std::strspn(p, "0123456789");
        const bool isLong = *p == 'l';
        if (isLong)
            ++p;
        // The position test holds only for a bare "%s"; "%5s" or "%ls" has moved p further and
        // ends in the abort below.
        if (*p == 's' && p == conversionStart + 1) {
            out += ShowControls(va_arg(args, const char *));
        } else if (*p == 'u' && isLong) {
            // The conversion as written, applied to its one number.
            const std::string conversion(conversionStart, p + 1);
            // For "%02lu" and the value 5 this yields "05".
            char number[64];
            std::snprintf(number, sizeof number, conversion.c_str(), va_arg(args, unsigned long));
            out += number;
        } else {
            std::fprintf(stderr, "sigview: unsupported conversion in \"%s\"\n", format);
            std::abort();
        }
    }
    return out;
}

std::string FormatAsIs(const char *format, va_list args) {
    va_list sizing;
    // Measuring uses up its argument list, so it works on a copy and args stays fresh for the
    // second call.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length <= 0)
        return {};
    // The extra byte takes the terminating NUL that vsnprintf writes; pop_back removes it again.
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.pop_back();
    return out;
}

}  // namespace

// Bytes from 0x80 up are not controls here, so UTF-8 text passes unchanged.
bool IsControlByte(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

std::string ShowControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControlByte(byte)) {
            shown += "\\x";
            // Escape, 0x1B, splits into 1 and 0xB and is shown as \x1b.
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string FormatText(bool showControls, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = showControls ? FormatShowingControls(format, args) : FormatAsIs(format, args);
    va_end(args);
    return out;
}

void PrintText(std::FILE *stream, const char *format, ...) {
    va_list args;
    va_start(args, format);
    if (isatty(fileno(stream)) != 0) {
        const std::string out = FormatShowingControls(format, args);
        std::fwrite(out.data(), 1, out.size(), stream);
    } else {
        std::vfprintf(stream, format, args);
    }
    va_end(args);
}
