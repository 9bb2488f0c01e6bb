// The preference store's reading of a file it finds: the input is the store file; every key it
// holds is read back as each kind, and a set is made so that the write path runs on what was read.
#include "fuzz/targets/FuzzSupport.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace dino::fuzz {

DINO_FUZZ_ENTRY(FuzzPreferenceStore) {
    static const bool quiet = (Log::SetQuiet(true), true);
    (void)quiet;
    const auto dir = ScratchDir() / "prefs";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    WriteInput(dir / "preferences.sqlite", data, size);
    {
        Preferences store(dir);
        for (const char* key : {"HighScore", "SFXVolume", "PlayerUsername", ""}) {
            store.GetInt(key);
            store.GetFloat(key);
            store.GetString(key);
        }
        store.SetInt("HighScore", 1);
    }
    return 0;
}

} // namespace dino::fuzz
