#include "scan_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kTextSize = 4096;

std::size_t CountToNul(const std::vector<unsigned char> &buf, std::size_t from) {
    std::size_t n = 0;
    while (buf[from + n] != 0)
        ++n;
    return n;
}

ScanResult Accept(const std::vector<unsigned char> &buf, std::size_t p) {
    ScanResult r;
    r.found = true;
    for (std::size_t i = p; buf[i] != 0 && r.text.size() < kTextSize - 1; ++i)
        r.text.push_back(static_cast<char>(buf[i]));
    return r;
}

// Appends each accepted text to `texts`, the first alone unless `all`. With
// `all` the scan goes on behind each accepted text: its candidates are still
// judged (they turn line ends as in one scan), but one that begins inside the
// last accepted text is not taken, and the NUL that accepting writes at the
// text's line end is taken back.
void ScanSignatures(std::vector<unsigned char> &buf, std::size_t end, bool all, std::vector<FoundText> &texts) {
    std::size_t resume = 0;
    for (std::size_t p = 0; p < end; ++p) {
        if (buf[p] != '@')
            continue;
        if (p + 1 == end)
            return;  // carried, and the file ends
        if (buf[p + 1] != '#')
            continue;
        if (p + 2 == end)
            return;
        std::size_t v = p + 2;
        while (v < end && buf[v] < 0x80 && buf[v] != ':' && v <= p + 40)
            ++v;
        if (v == end)
            return;
        if (v >= p + 40 || buf[v] != ':')
            continue;
        if (v == end - 1)
            return;
        std::size_t q = v + 1;
        while (q + 2 <= end && buf[q] != '#' && buf[q + 1] != '@')
            ++q;
        if (CountToNul(buf, p) > kTextSize) {
            for (std::size_t r = p; buf[r] != 0; ++r) {
                if (buf[r] == '\r' || buf[r] == '\n') {
                    buf[r] = 0;
                    break;
                }
            }
            if (CountToNul(buf, p) > kTextSize)
                continue;
        }
        if (buf[q] != '#')
            continue;
        if (p < resume)
            continue;
        std::size_t e = v + 1;
        while (buf[e] != 0 && buf[e] != '\n' && buf[e] != '\r')
            ++e;
        const unsigned char lineEnd = buf[e];
        buf[e] = 0;
        texts.push_back({p, Accept(buf, p).text});
        if (!all)
            return;
        buf[e] = lineEnd;
        resume = p + texts.back().text.size();
    }
}

void ScanVerStamps(const std::vector<unsigned char> &buf, std::size_t end, bool all, std::vector<FoundText> &texts) {
    static const char kMarker[] = "VerStamp:";
    for (std::size_t p = 0; p < end; ++p) {
        if (buf[p] != 'V')
            continue;
        bool same = true;
        for (std::size_t i = 0; i < 9 && same; ++i)
            same = buf[p + i] != 0 && buf[p + i] == static_cast<unsigned char>(kMarker[i]);
        if (!same)
            continue;
        texts.push_back({p, Accept(buf, p).text});
        if (!all)
            return;
        p += texts.back().text.size() - 1;
    }
}

std::vector<FoundText> Scan(std::string_view file, uint32_t mode, bool all) {
    // The data, the NUL behind them, and room so that no compare runs off.
    std::vector<unsigned char> buf(file.size() + 16, 0);
    std::copy(file.begin(), file.end(), buf.begin());
    std::vector<FoundText> texts;
    if (mode == 0)
        ScanSignatures(buf, file.size(), all, texts);
    else
        ScanVerStamps(buf, file.size(), all, texts);
    return texts;
}

}  // namespace

ScanResult ReferenceScan(std::string_view file, uint32_t mode) {
    const std::vector<FoundText> first = Scan(file, mode, false);
    ScanResult r;
    if (!first.empty()) {
        r.found = true;
        r.text = first.front().text;
    }
    return r;
}

std::vector<FoundText> ReferenceEnumeration(std::string_view file, uint32_t mode) { return Scan(file, mode, true); }
