#include "written_revision.h"

#include "marker_text.h"

#include <algorithm>

WrittenRevision RevisionOf(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(marker_text::SignatureMarks().View()), text.size()));
    const std::size_t separator = text.find("#@");
    if (separator == std::string_view::npos)
        return {text, true};
    const std::string_view head = text.substr(0, separator);
    const std::size_t colon = head.find(':');
    return {colon == std::string_view::npos ? std::string_view() : head.substr(colon + 1), false};
}
