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

ScanResult ScanSignatures(std::vector<unsigned char> &buf, std::size_t end) {
    for (std::size_t p = 0; p < end; ++p) {
        if (buf[p] != '@')
            continue;
        if (p + 1 == end)
            return {};  // carried, and the file ends
        if (buf[p + 1] != '#')
            continue;
        if (p + 2 == end)
            return {};
        std::size_t v = p + 2;
        while (v < end && buf[v] < 0x80 && buf[v] != ':' && v <= p + 40)
            ++v;
        if (v == end)
            return {};
        if (v >= p + 40 || buf[v] != ':')
            continue;
        if (v == end - 1)
            return {};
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
        std::size_t e = v + 1;
        while (buf[e] != 0 && buf[e] != '\n' && buf[e] != '\r')
            ++e;
        buf[e] = 0;
        return Accept(buf, p);
    }
    return {};
}

ScanResult ScanVerStamps(const std::vector<unsigned char> &buf, std::size_t end) {
    static const char kMarker[] = "VerStamp:";
    for (std::size_t p = 0; p < end; ++p) {
        if (buf[p] != 'V')
            continue;
        bool same = true;
        for (std::size_t i = 0; i < 9 && same; ++i)
            same = buf[p + i] != 0 && buf[p + i] == static_cast<unsigned char>(kMarker[i]);
        if (same)
            return Accept(buf, p);
    }
    return {};
}

}  // namespace

ScanResult ReferenceScan(std::string_view file, uint32_t mode) {
    // The data, the NUL behind them, and room so that no compare runs off.
    std::vector<unsigned char> buf(file.size() + 16, 0);
    std::copy(file.begin(), file.end(), buf.begin());
    return mode == 0 ? ScanSignatures(buf, file.size()) : ScanVerStamps(buf, file.size());
}
