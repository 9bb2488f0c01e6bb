// dinogrove-gallery: renders every dinosaur model in every clip at both ages into one contact
// sheet per species (rows: clips; columns: times and views, adult then young), for checking the
// models by eye. Needs a display (run it under xvfb-run on a machine without one).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/GraphicsBackend.h"
#include "platform/Window.h"
#include "tools/gallery/GalleryOptions.h"
#include "tools/gallery/SheetRenderer.h"

namespace {

// Hands the code back so that main can report and return in one statement.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "dinogrove-gallery: %s\n", message.c_str());
    return code;
}

} // namespace

// Exits with 2 for an unusable size or species, and with 1 when the folder, window, backend or at
// least one sheet fails. The cheap checks on the arguments come before anything is created on disk
// or on the display.
int main(int argc, char** argv) {
    using namespace dino;
    using namespace dino::gallery;
    CLI::App app{"Renders the dinosaur models of Dino Grove in every clip at both ages into contact sheets"};
    GalleryOptions options;
    // Set before the options are registered, because capture_default_str records the value held at
    // that moment for the help text.
    options.modelsDir = std::filesystem::path(DINOGROVE_DEFAULT_MODELS);
    std::string size = "320x240";
    app.add_option("--out", options.outDir, "Folder the sheets (<species>.png and .json) are written to")
        ->capture_default_str();
    app.add_option("--models", options.modelsDir, "Folder of the <species>.glb models")->capture_default_str();
    app.add_option("--species", options.species, "Species ids (default: every model in the folder)");
    app.add_option("--size", size, "Size of one cell in pixels, WIDTHxHEIGHT")->capture_default_str();
    app.add_flag("--cells", options.writeCells, "Also write every cell as its own PNG");
    // This macro returns from main itself on a parse error, and also after printing --help.
    CLI11_PARSE(app, argc, argv);

    std::string error;
    std::vector<std::string> species;
    // The || stops at the first failure, so the folder is only searched once the size has parsed,
    // and error describes a single problem.
    if (!ParseCellSize(size, options.cellWidth, options.cellHeight, error) ||
        !ChooseSpecies(options.species, ModelsIn(options.modelsDir), species, error)) {
        return Fail(error + " (models from " + options.modelsDir.string() + ")", 2);
    }
    std::error_code made;
    // A folder that already exists is no error here, so the error code is tested and not the
    // returned bool, which would be false in that case.
    std::filesystem::create_directories(options.outDir, made);
    if (made) {
        return Fail("cannot make " + options.outDir.string() + ": " + made.message(), 1);
    }

    WindowSettings settings;
    settings.title = "Dino Grove gallery";
    settings.width = options.cellWidth;
    settings.height = options.cellHeight;
    // Nobody watches the hidden window, so drawing need not wait for the display's refresh.
    settings.vsync = false;
    settings.hidden = true;
    std::unique_ptr<Window> window = OpenDesktopWindow(settings, error);
    if (window == nullptr) {
        return Fail(error, 1);
    }
    // The backend is built on the window, so it is declared after it and therefore destroyed
    // before it.
    std::unique_ptr<GraphicsBackend> backend = CreateGlBackend(*window, error);
    if (backend == nullptr) {
        return Fail(error, 1);
    }

    int failures = 0;
    std::vector<InputEvent> events;
    for (const std::string& id : species) {
        // Filled by position, so the order must follow the fields of SheetRequest. The id "raptor"
        // gives the model path "raptor.glb" inside modelsDir.
        SheetRequest request{id,
                             options.modelsDir / (id + ".glb"),
                             options.outDir,
                             options.cellWidth,
                             options.cellHeight,
                             options.writeCells};
        const SheetResult result = RenderSheet(*backend, request);
        // Printed before the error check so that a failed species still shows its warnings.
        // Warnings do not change the exit code.
        for (const std::string& warning : result.warnings) {
            std::fprintf(stderr, "dinogrove-gallery: %s\n", warning.c_str());
        }
        if (!result.error.empty()) {
            // The returned code is dropped on purpose: one bad model is counted and the remaining
            // species still get their sheets.
            Fail(id + ": " + result.error, 1);
            ++failures;
            continue;
        }
        std::printf("%s: %d cells -> %s (index %s)\n", id.c_str(), result.cells, result.image.string().c_str(),
                    result.index.string().c_str());
        window->PollEvents(events); // keeps the display server from thinking the window hung
        events.clear();
    }
    return failures == 0 ? 0 : 1;
}
