// The command line is outside input: a size or species that cannot be drawn must be refused with
// a message before any window opens, never half-drawn.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tools/gallery/GalleryOptions.h"

namespace dino::gallery {
namespace {

// Pins both ends of the range: 64 and 2048 are accepted, 63 and 2049 are refused. A capital X
// separates the numbers as well as a small one.
TEST(GalleryOptions, CellSizesAreTwoWholeNumbersInRange) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {"320x240", true, 320, 240}, {"64X2048", true, 64, 2048}, {"63x240", false, 0, 0},
        {"320x2049", false, 0, 0},   {"320", false, 0, 0},        {"x240", false, 0, 0},
        {"320x", false, 0, 0},       {"-320x240", false, 0, 0},   {"320.5x240", false, 0, 0},
        {"320x240x2", false, 0, 0},  {"", false, 0, 0},           {"99999999999999x240", false, 0, 0},
    };
    for (const Case& c : cases) {
        // 7 lies outside the accepted range, so finding it afterwards proves that a refused size
        // did not touch the outputs.
        std::int32_t width = 7, height = 7;
        std::string error;
        EXPECT_EQ(ParseCellSize(c.text, width, height, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.text;
            EXPECT_EQ(height, c.height) << c.text;
        } else {
            EXPECT_EQ(width, 7) << "a refused size leaves the default: " << c.text;
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(GalleryOptions, SpeciesAreTheModelsOfTheFolderOrTheNamedOnesOfThem) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dinogrove-gallery-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "props");
    // The files hold just "x", so listing has to go by name and not by content. The text file and
    // the model in the props subfolder must both be left out.
    for (const char* name : {"tyrannosaur.glb", "raptor.glb", "notes.txt", "props/meat.glb"}) {
        std::ofstream(dir / name) << "x";
    }
    // A folder whose name ends in .glb must not count as a model.
    std::filesystem::create_directories(dir / "folder.glb");
    const std::vector<std::string> available = ModelsIn(dir);
    // Alphabetical, although tyrannosaur was created first.
    EXPECT_EQ(available, (std::vector<std::string>{"raptor", "tyrannosaur"}));
    EXPECT_TRUE(ModelsIn(dir / "missing").empty());
    std::filesystem::remove_all(dir);

    std::vector<std::string> chosen;
    std::string error;
    EXPECT_TRUE(ChooseSpecies({}, available, chosen, error));
    EXPECT_EQ(chosen, available);
    // A repeated name is kept once, and the order is that of the request, not of the folder.
    EXPECT_TRUE(ChooseSpecies({"tyrannosaur", "raptor", "tyrannosaur"}, available, chosen, error));
    EXPECT_EQ(chosen, (std::vector<std::string>{"tyrannosaur", "raptor"}));
    EXPECT_FALSE(ChooseSpecies({"raptor", "dodo"}, available, chosen, error));
    // chosen still held two names from the call before, so a refusal has to clear it, including
    // the valid "raptor".
    EXPECT_TRUE(chosen.empty());
    EXPECT_NE(error.find("dodo"), std::string::npos);
    EXPECT_NE(error.find("tyrannosaur"), std::string::npos) << "the message lists what there is";
    // Asking for every model of an empty folder is refused too.
    EXPECT_FALSE(ChooseSpecies({}, {}, chosen, error));
}

} // namespace
} // namespace dino::gallery
