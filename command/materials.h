#pragma once
// The materials library: one melt description per resin, as JSON files in
// a folder installed with the program (share/veltrano/materials), found at
// run time.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/melt.h"

namespace veltrano {

struct Material {
  std::string key;  // the file's name without ".json": the short name to ask for
  MeltDescription melt;
};

// The library's folder: $VELTRANO_MATERIALS when set; the source tree's
// materials/ when this program runs from its build tree; else
// share/veltrano/materials in a folder above the program (the executable
// or the Python module). Nothing when none exists.
std::optional<std::filesystem::path> MaterialsFolder();

// Every *.json file of the folder, by key. Throws MeltDescriptionError
// naming the file when one cannot be read or breaks a rule.
std::vector<Material> LoadMaterials(const std::filesystem::path& folder);

// The library's material whose key or name is `name`, or nothing.
std::optional<Material> FindMaterial(std::string_view name);

// A description file's melt. Throws MeltDescriptionError naming the file.
MeltDescription ReadMeltFile(const std::filesystem::path& file);

}  // namespace veltrano
