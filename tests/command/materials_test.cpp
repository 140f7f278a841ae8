// The materials library: found from the build tree, every entry a valid
// description with its source, every check point its source prints
// reproduced to 0.1 %.
#include "command/materials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/errors.h"
#include "model/melt_law.h"
#include "model/temperature_shift.h"
#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

TEST(MaterialsTest, TheLibraryReproducesEveryCheckPoint) {
  const std::optional<fs::path> folder = MaterialsFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(fs::canonical(*folder), fs::canonical(fs::path(VELTRANO_SOURCE_DIR) / "materials"));
  const std::vector<Material> materials = LoadMaterials(*folder);
  ASSERT_FALSE(materials.empty());
  int points = 0;
  for (const Material& material : materials) {
    SCOPED_TRACE(material.key);
    EXPECT_TRUE(material.melt.source && !material.melt.source->empty()) << "every entry cites its source";
    ASSERT_FALSE(material.melt.checkPoints.empty()) << "every entry carries a check point";
    const MeltLaw law(material.melt);
    for (const CheckPoint& point : material.melt.checkPoints) {
      const double shift = ShiftFactor(material.melt.shift, point.temperature);
      const double viscosity = ShiftedViscosity(law, shift, point.shearRate);
      EXPECT_NEAR(viscosity, point.viscosity, 1e-3 * point.viscosity) << point.source;
      ++points;
    }
  }
  EXPECT_GT(points, 0);
}

class MaterialsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("veltrano-materials-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    setenv("VELTRANO_MATERIALS", folder.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELTRANO_MATERIALS");
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(MaterialsFolderTest, TheEnvironmentNamesTheFolderAndNamesFindAMaterial) {
  std::ofstream(folder / "water_like.json")
      << R"({"name": "Water-like test fluid", "model": "power-law", "parameters": {"K": 0.001, "n": 1}})";
  std::ofstream(folder / "notes.txt") << "not a description";
  EXPECT_EQ(MaterialsFolder(), folder);
  ASSERT_EQ(LoadMaterials(folder).size(), 1u);
  EXPECT_EQ(FindMaterial("water_like")->melt.name, "Water-like test fluid");
  EXPECT_EQ(FindMaterial("Water-like test fluid")->key, "water_like");
  EXPECT_FALSE(FindMaterial("honey"));
  // A broken entry is an error that names its file and field.
  std::ofstream(folder / "broken.json") << R"({"name": "b", "model": "power-law", "parameters": {"K": 0, "n": 1}})";
  try {
    LoadMaterials(folder);
    ADD_FAILURE() << "accepted";
  } catch (const MeltDescriptionError& error) {
    EXPECT_EQ(error.Field(), "parameters.K");
    EXPECT_NE(std::string(error.what()).find("broken.json"), std::string::npos) << error.what();
  }
  setenv("VELTRANO_MATERIALS", (folder / "missing").c_str(), 1);
  EXPECT_FALSE(MaterialsFolder());
}

}  // namespace
}  // namespace veltrano
