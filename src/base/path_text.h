#pragma once
// Paths as UTF-8 text and back. std::filesystem's own conversions assume the
// ANSI code page on Windows and throw on unpaired surrogates; these do not.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanelle {

// The path as UTF-8; what cannot be represented becomes U+FFFD (for showing
// and storing paths).
std::string path_text(const std::filesystem::path& path);

// The path as UTF-8, or nullopt when it is not valid Unicode (for comparing).
std::optional<std::string> path_text_exact(const std::filesystem::path& path);

// A path from UTF-8 text (invalid bytes become U+FFFD).
std::filesystem::path path_from_text(std::string_view text);

}  // namespace sorvanelle
