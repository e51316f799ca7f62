/*
 * Builds a whole HTML page in one string, appended from head to foot. HtmlReport sorts the pairs
 * by Rank, their kind's place in kTableOrder, and walks that same table for the counts and the
 * filter boxes. File names, paths and texts go through AppendHtmlText, directly or by way of Cell,
 * while kind names and class names are written as they are. The script finds its elements by the
 * ids, and the rows by the data-kind and data-rank attributes, that HtmlReport writes, so the two
 * must change together.
 */
#include "html_report.h"

#include <algorithm>
#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t Utf8Length(std::string_view bytes) {
    // The first byte is read unchecked, so bytes must not be empty; AppendHtmlText calls this only
    // while input is left.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    uint32_t low = 0;
    if (b0 < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, so they end in the 0
    // below, as a stray continuation byte does.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is not valid.
    if (bytes.size() < length)
        return 0;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for a length of 2, 3 or 4.
    // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    uint32_t code = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (b & 0x3F);
    }
    // low refuses overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80 would be
    // 0x110000, past the last code point, and ED A0 80 the surrogate 0xD800.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // The C1 controls and the line separators, like the C0 controls, are
    // written as their bytes.
    if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029)
        return 0;
    return length;
}

void AppendHexByte(std::string &out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// The order of the table: what a release manager must look at first.
constexpr ChangeKind kTableOrder[] = {ChangeKind::kDown,  ChangeKind::kUnstamped, ChangeKind::kLost,
                                      ChangeKind::kRemoved, ChangeKind::kVendor,  ChangeKind::kText,
                                      ChangeKind::kGained,  ChangeKind::kAdded,   ChangeKind::kUp,
                                      ChangeKind::kSame};

// A kind missing from the table would get rank 10, behind the ten listed, since find then returns
// the end.
std::size_t Rank(ChangeKind kind) {
    return static_cast<std::size_t>(std::find(std::begin(kTableOrder), std::end(kTableOrder), kind) -
                                    std::begin(kTableOrder));
}

// The names behind "kind-" must be spelled as ChangeKindName returns them, or the header cells and
// rows of that kind lose their colour.
constexpr char kStyle[] = R"(body{font-family:sans-serif;margin:1.5em;color:#222}
h1{font-size:1.4em}
code,td.path,td.hash{font-family:monospace}
table{border-collapse:collapse;margin:0.8em 0}
th,td{border:1px solid #bbb;padding:0.25em 0.6em;text-align:left;vertical-align:top}
th{background:#eee}
td.hash{font-size:0.8em;color:#555;word-break:break-all}
.kind-down{background:#f8c9c4}.kind-unstamped{background:#f9dfb0}.kind-lost{background:#f3d0e6}
.kind-removed{background:#e2d4f2}.kind-vendor{background:#fbeeb0}.kind-text{background:#f1f1c8}
.kind-gained{background:#d3ecf5}.kind-added{background:#d1f0d8}.kind-up{background:#dcf3dc}
.kind-same{background:#fff}
#filters label{margin-right:1em}
)";

// Sorting by a column and filtering by kind; the page reads the same
// without it.
constexpr char kScript[] = R"((function(){
var table=document.getElementById('pairs');if(!table)return;
var body=table.tBodies[0];
var boxes=document.getElementById('filters');boxes.hidden=false;
function apply(){var shown={};var inputs=boxes.getElementsByTagName('input');
for(var i=0;i<inputs.length;i++)shown[inputs[i].value]=inputs[i].checked;
for(var r=0;r<body.rows.length;r++){var row=body.rows[r];row.hidden=!shown[row.getAttribute('data-kind')];}}
boxes.addEventListener('change',apply);
var heads=table.tHead.rows[0].cells;
for(var c=0;c<heads.length;c++)(function(column){heads[column].style.cursor='pointer';
heads[column].addEventListener('click',function(){var rows=Array.prototype.slice.call(body.rows);
var down=heads[column].getAttribute('data-sorted')==='up';
rows.sort(function(a,b){var x=column===0?a.getAttribute('data-rank'):a.cells[column].textContent;
var y=column===0?b.getAttribute('data-rank'):b.cells[column].textContent;return (x<y?-1:x>y?1:0)*(down?-1:1);});
for(var k=0;k<heads.length;k++)heads[k].removeAttribute('data-sorted');
heads[column].setAttribute('data-sorted',down?'down':'up');
rows.forEach(function(row){body.appendChild(row);});});})(c);
document.body.setAttribute('data-script','ready');})();
)";

// cls is written unescaped, so it must be a plain class name; null leaves the attribute out. Only
// text is escaped.
void Cell(std::string &out, const char *cls, std::string_view text) {
    out += "<td";
    if (cls != nullptr) {
        out += " class=\"";
        out += cls;
        out += '"';
    }
    out += '>';
    AppendHtmlText(out, text);
    out += "</td>";
}

}  // namespace

// Appends to out in one pass; at moves by one byte for whatever is replaced and by a whole
// sequence for what is copied.
void AppendHtmlText(std::string &out, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        switch (c) {
        case '&':
            out += "&amp;";
            ++at;
            continue;
        case '<':
            out += "&lt;";
            ++at;
            continue;
        case '>':
            out += "&gt;";
            ++at;
            continue;
        case '"':
            out += "&quot;";
            ++at;
            continue;
        case '\'':
            out += "&#39;";
            ++at;
            continue;
        // The backslash is escaped too, so that a name holding the four characters \x0a shows as
        // \x5cx0a and can't be mistaken for one holding a newline.
        case '\\':
            AppendHexByte(out, c);
            ++at;
            continue;
        default:
            break;
        }
        // Tab and newline are included: a browser would fold them into a blank, and the difference
        // between two names would vanish.
        if (c < 0x20 || c == 0x7F) {
            AppendHexByte(out, c);
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(bytes.substr(at));
        // Only one byte is given up, and reading resumes at the next: FF 41 becomes \xffA. A
        // refused C2 85 comes out as \xc2\x85, because 85 can't start a sequence either.
        if (length == 0) {
            AppendHexByte(out, c);
            ++at;
            continue;
        }
        out.append(bytes.substr(at, length));
        at += length;
    }
}

// pairs is taken by value because it is sorted here. The counts are shown as handed in, not
// derived from pairs.
std::string HtmlReport(const std::string &oldName, const std::string &newName, std::vector<ReportPair> pairs,
                       const std::array<std::size_t, kChangeKinds> &counts, std::size_t unreadable) {
    // Stable, so pairs of one kind keep the order the caller gave them.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const ReportPair &a, const ReportPair &b) { return Rank(a.kind) < Rank(b.kind); });
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>filever diff: ";
    AppendHtmlText(out, oldName);
    out += " to ";
    AppendHtmlText(out, newName);
    out += "</title>\n<style>\n";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>Release comparison</h1>\n<p>Old: <code id=\"old\">";
    AppendHtmlText(out, oldName);
    out += "</code><br>\nNew: <code id=\"new\">";
    AppendHtmlText(out, newName);
    out += "</code></p>\n<table id=\"counts\">\n<tr>";
    for (const ChangeKind kind : kTableOrder) {
        out += "<th class=\"kind-";
        out += ChangeKindName(kind);
        out += "\">";
        out += ChangeKindName(kind);
        out += "</th>";
    }
    // The same test guards the cell in the next row; both must agree or the columns no longer line
    // up.
    if (unreadable != 0)
        out += "<th>unreadable</th>";
    out += "</tr>\n<tr>";
    for (const ChangeKind kind : kTableOrder) {
        out += "<td id=\"count-";
        out += ChangeKindName(kind);
        out += "\">";
        // counts is indexed by the enum's own value, not by the place in kTableOrder.
        out += std::to_string(counts[static_cast<std::size_t>(kind)]);
        out += "</td>";
    }
    if (unreadable != 0)
        out += "<td id=\"count-unreadable\">" + std::to_string(unreadable) + "</td>";
    // Hidden until the script shows it, as the boxes do nothing without the script.
    out += "</tr>\n</table>\n<p id=\"filters\" hidden>Show: ";
    for (const ChangeKind kind : kTableOrder) {
        // The value must equal the data-kind of the rows, by which the script looks up whether a
        // row is shown.
        out += "<label><input type=\"checkbox\" value=\"";
        out += ChangeKindName(kind);
        out += "\" checked> ";
        out += ChangeKindName(kind);
        out += "</label>";
    }
    out += "</p>\n<table id=\"pairs\">\n<thead><tr><th>Kind</th><th>Path</th><th>Old</th><th>New</th>"
           "<th>Old text</th><th>New text</th><th>Old SHA-256</th><th>New SHA-256</th></tr></thead>\n<tbody>\n";
    // A missing side, or one in another state than kAnswer, leaves its cell empty.
    const auto text = [](const SideFile *file) {
        return file != nullptr && file->state == SideFile::State::kAnswer ? file->text : std::string();
    };
    const auto hash = [](const SideFile *file) {
        return file != nullptr && file->digest.known ? file->digest.sha256 : std::string();
    };
    for (const ReportPair &pair : pairs) {
        const char *kind = ChangeKindName(pair.kind);
        out += "<tr class=\"kind-";
        out += kind;
        out += "\" data-kind=\"";
        out += kind;
        out += "\" data-rank=\"";
        // A letter rather than a number, because the script compares ranks as strings, where "10"
        // would sort before "2". The ten kinds give 'a' for kDown to 'j' for kSame.
        out += static_cast<char>('a' + Rank(pair.kind));
        out += "\">";
        Cell(out, "kind", kind);
        Cell(out, "path", pair.path);
        Cell(out, nullptr, pair.oldShown);
        Cell(out, nullptr, pair.newShown);
        Cell(out, nullptr, text(pair.old));
        Cell(out, nullptr, text(pair.now));
        Cell(out, "hash", hash(pair.old));
        Cell(out, "hash", hash(pair.now));
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n<script>\n";
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}
