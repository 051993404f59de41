/*
 * Finds the game's data and resource folders, with paths fixed at build time behind the ones found
 * at run time.
 */
#include "app/DataDir.h"

#include <system_error>

namespace quill {
namespace fs = std::filesystem;

fs::path SourceDataDir() { return fs::path(QUILLORY_SOURCE_DATA_DIR); }
fs::path BuildResourcesDir() { return fs::path(QUILLORY_BUILD_RESOURCES_DIR); }

fs::path FindDataDir(const std::string& option, const char* argv0) {
  // Returned unchecked, even if no such folder exists.
  if (!option.empty()) return fs::path(option);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // argv0 serves just when the link cannot be read.
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  if (!exe.empty()) {
    fs::path dir = exe.parent_path();
    for (fs::path candidate : {dir / "data", dir / ".." / "share" / "quillory" / "data"})
      if (fs::is_regular_file(candidate / "project.json", ec)) return candidate.lexically_normal();
  }
  return SourceDataDir();
}

}  // namespace quill
