#pragma once

#include <filesystem>
#include <string>

namespace quill {

// Where the game's data lives: the --data folder when given; else data/ beside the executable, or
// ../share/quillory/data from it (installed); else the source tree's data/ (a build tree).
std::filesystem::path FindDataDir(const std::string& option, const char* argv0);
std::filesystem::path SourceDataDir();

}  // namespace quill
