#include "datasources/executors/ExecutorText.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

std::string Bytes(const CText& text) {
    if (text.GetText() == nullptr) return {};
    return std::string(text.GetText(), text.GetCharacterCount());
}

CText ToText(const std::string& bytes) {
    CText text;
    text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

std::string EscapeForTag(const std::string& bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') {
            escaped += "<@DQ>";
        } else if (c == '\'') {
            escaped += "<@SQ>";
        } else if (c == '@' && i > 0 &&
                   (bytes[i - 1] == '<' || bytes[i - 1] == '@' ||
                    (bytes[i - 1] == '/' && i > 1 && bytes[i - 2] == '<'))) {
            // "<@", "</@" and "@@" open tags: an empty tag between the two characters keeps them apart.
            escaped += "<@!>@";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

int CountParentComponents(const std::string& path) {
    int count = 0;
    for (const auto& part : Components(path)) count += part == ".." ? 1 : 0;
    return count;
}

std::string NormalizePath(const std::string& path) {
    std::vector<std::string> kept;
    for (const auto& part : Components(path)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string normalized;
    for (const auto& part : kept) normalized += "/" + part;
    return normalized.empty() ? "/" : normalized;
}

bool IsInsideRoot(const std::string& path, const std::string& root) {
    const std::string base = NormalizePath(root);
    if (base == "/") return true;
    const std::string normalized = NormalizePath(path);
    return normalized == base || normalized.compare(0, base.size() + 1, base + "/") == 0;
}

namespace {

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string resolved(real);
    std::free(real);
    return resolved;
}

}  // namespace

std::string RealPathInsideRoot(const std::string& path, const std::string& root) {
    const std::string realRoot = RealPath(root);
    const std::string realPath = RealPath(path);
    if (realRoot.empty() || realPath.empty() || !IsInsideRoot(realPath, realRoot)) return {};
    return realPath;
}

bool StaysInsideRoot(const std::string& path, const std::string& root) {
    if (root.empty() || !IsInsideRoot(path, root)) return false;
    std::string existing = path;
    while (existing != "/" && !existing.empty() && access(existing.c_str(), F_OK) != 0) {
        const size_t slash = existing.find_last_of('/');
        existing = slash == std::string::npos ? "" : existing.substr(0, std::max<size_t>(slash, 1));
    }
    return !RealPathInsideRoot(existing.empty() ? "." : existing, root).empty();
}
