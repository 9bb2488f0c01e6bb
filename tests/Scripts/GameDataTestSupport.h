#pragma once
// A preference store in a throw-away data dir, reopened on demand to show what reached the disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace dino::test {

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture() {
        Log::SetQuiet(true);
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-gamedata-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create a temp dir";
        dataDir = pattern;
        store = std::make_unique<Preferences>(dataDir);
    }
    ~StoreFixture() override {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    /// Closes the store and opens it again, as the next start of the game would.
    Preferences& Reopen() {
        store.reset();
        store = std::make_unique<Preferences>(dataDir);
        return *store;
    }

    std::filesystem::path dataDir;
    std::unique_ptr<Preferences> store;
};

} // namespace dino::test
