#include "inventory_paths.h"

#include <string_view>

namespace {

std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The length of root and the '/' behind it when path lies strictly below
// root, else 0.
std::size_t RootLength(const std::string &path, std::string_view root) {
    root = WithoutTrailingSlashes(root);
    const bool slashEnded = !root.empty() && root.back() == '/';
    const std::size_t skip = root.size() + (slashEnded ? 0 : 1);
    return path.size() > skip && path.compare(0, root.size(), root) == 0 && (slashEnded || path[root.size()] == '/')
               ? skip
               : 0;
}

}  // namespace

bool LiesUnder(const std::string &path, const std::string &root) {
    return WithoutTrailingSlashes(path) == WithoutTrailingSlashes(root) || RootLength(path, root) != 0;
}

bool NamedInside(const std::string &path, bool named, const std::string &root) {
    return named && (root.empty() || WithoutTrailingSlashes(path) == WithoutTrailingSlashes(root));
}

std::string PathInside(const std::string &path, bool named, const std::vector<std::string> &operands) {
    if (named) {
        const std::string_view whole = WithoutTrailingSlashes(path);
        const std::size_t slash = whole.rfind('/');
        return std::string(slash == std::string_view::npos || whole.size() == 1 ? whole : whole.substr(slash + 1));
    }
    // The longest root the path lies under: "d" and "d/e" may both be given.
    std::size_t best = 0;
    for (const std::string &operand : operands) {
        if (const std::size_t skip = RootLength(path, operand); skip > best)
            best = skip;
    }
    std::size_t at = best;
    while (at < path.size() && path[at] == '/')
        ++at;
    return path.substr(at);
}

std::string MemberInside(const std::string &archiveInside, bool archiveNamed, const std::string &archivePath,
                         const std::string &memberPath) {
    std::string_view within = memberPath;
    if (memberPath.size() > archivePath.size())
        within.remove_prefix(archivePath.size() + 1);
    // "./bin/tool" of an archive made with tar -C DIR . lies where
    // "bin/tool" of the tree lies.
    while (within.size() > 2 && within.starts_with("./"))
        within.remove_prefix(2);
    return archiveNamed ? std::string(within) : archiveInside + ':' + std::string(within);
}
