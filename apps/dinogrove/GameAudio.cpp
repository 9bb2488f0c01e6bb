/*
 * Joins the scene's audio service to an OpenAL output, then feeds that output the main camera's
 * pose and the window's focus changes. Without a service or a device, Start returns null and
 * leaves the scene's backend as it was.
 */
#include "apps/dinogrove/GameAudio.h"

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/backend/openal/OpenAlAudio.h"

namespace dino::app {

std::unique_ptr<GameAudio> GameAudio::Start(Scene& scene, const Preferences& preferences) {
    AudioService* service = AudioService::Of(scene);
    if (service == nullptr) {
        return nullptr;
    }
    std::unique_ptr<OpenAlAudio> output = OpenAlAudio::Open();
    if (output == nullptr) {
        return nullptr;
    }
    // Taken before the move below, which leaves output empty; the object itself stays where it is,
    // now held by the service.
    OpenAlAudio& kept = *output;
    service->clips().SetKeepSamples(true);
    service->SetBackend(std::move(output));
    const bool mute = preferences.GetInt(audiokeys::MuteWhenUnfocused, 1) != 0;
    return std::unique_ptr<GameAudio>(new GameAudio(kept, mute));
}

void GameAudio::FollowCamera(const Scene& scene) {
    if (const Camera* camera = Camera::Main(scene)) {
        const Transform& at = camera->object().transform();
        output_.SetListener(at.position(), at.rotation());
    }
}

void GameAudio::FocusChanged(bool focused, bool gameWaits) {
    if (!muteWhenUnfocused_) {
        return;
    }
    if (gameWaits) {
        output_.SetPaused(!focused);
    } else {
        output_.SetMuted(!focused);
    }
}

} // namespace dino::app
