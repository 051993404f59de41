#pragma once

#include <filesystem>
#include <string>

namespace quill {

// Where the game's data lives: the --data folder when given; else data/ beside the executable, or
// ../share/quillory/data from it (installed); else the source tree's data/ (a build tree).
std::filesystem::path FindDataDir(const std::string& option, const char* argv0);
std::filesystem::path SourceDataDir();
// The build tree's resources/, where the build writes the version text; searched after the data's resources.
std::filesystem::path BuildResourcesDir();

}  // namespace quill
