#include "command/materials.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "model/errors.h"
#include "model/melt_json.h"

#ifndef VELTRANO_SOURCE_MATERIALS
#define VELTRANO_SOURCE_MATERIALS ""
#endif

namespace veltrano {

namespace fs = std::filesystem;

namespace {

// The file this code was loaded from: the executable, or the Python module.
fs::path ThisBinary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&MaterialsFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  // The executable is named as it was started, relative to the folder it
  // was started in, which the window's folder browser changes: the kernel
  // knows where it is.
  const fs::path named(info.dli_fname);
  if (named.is_relative()) {
    fs::path self = fs::canonical("/proc/self/exe", error);
    if (!error && self.filename() == named.filename()) return self;
  }
  const fs::path path = fs::canonical(named, error);
  return error ? named : path;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

// Folders this many levels above the binary are searched.
constexpr int kLevelsUp = 4;

}  // namespace

std::optional<fs::path> MaterialsFolder() {
  if (const char* given = std::getenv("VELTRANO_MATERIALS"); given != nullptr && *given != '\0') {
    if (IsFolder(given)) return fs::path(given);
    return std::nullopt;
  }
  const fs::path binary = ThisBinary();
  fs::path folder = binary.parent_path();
  std::error_code error;
  for (int level = 0; level < kLevelsUp && !folder.empty(); ++level, folder = folder.parent_path()) {
    // A build tree: its sources' library, the one it was built with.
    if (fs::exists(folder / "CMakeCache.txt", error) && IsFolder(VELTRANO_SOURCE_MATERIALS)) {
      return fs::path(VELTRANO_SOURCE_MATERIALS);
    }
    if (IsFolder(folder / "share" / "veltrano" / "materials")) return folder / "share" / "veltrano" / "materials";
    if (folder == folder.parent_path()) break;
  }
  return std::nullopt;
}

MeltDescription ReadMeltFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || in.bad()) throw MeltDescriptionError("", "The melt description \"" + file.string() + "\" cannot be read.");
  try {
    return ParseMeltDescription(text.str());
  } catch (const MeltDescriptionError& error) {
    throw MeltDescriptionError(error.Field(), "The melt description \"" + file.string() + "\": " + error.what());
  }
}

std::vector<Material> LoadMaterials(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".json" && entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Material> materials;
  materials.reserve(files.size());
  for (const fs::path& file : files) materials.push_back({file.stem().string(), ReadMeltFile(file)});
  return materials;
}

std::optional<Material> FindMaterial(std::string_view name) {
  const std::optional<fs::path> folder = MaterialsFolder();
  if (!folder) return std::nullopt;
  for (Material& material : LoadMaterials(*folder)) {
    if (material.key == name || material.melt.name == name) return std::move(material);
  }
  return std::nullopt;
}

}  // namespace veltrano
