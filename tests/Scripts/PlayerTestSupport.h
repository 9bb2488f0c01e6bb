/*
 * Builds a complete playable scene inside a constructor and hands tests direct pointers to the
 * parts they check. Services and templates come first, then the player, then the run controller,
 * whose object is activated last and so finds every reference filled in. No frame runs during
 * construction: a test sets up its case, advances time with Frame or Run, and then reads the
 * accessors. Preferences and the collected log share one temporary directory, which is deleted
 * together with the world.
 */
#pragma once
// A small game scene around the player's dinosaur, built in code from the real components: the
// run controller with its heads-up display and enemy spawner, the player root with its accessory
// objects, one dinosaur template (which the run controller places under the player root), an enemy
// template, the audio object template and, when asked, a flat navigation mesh. Time is injected.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/DinoControll.h"
#include "Scripts/Enemy.h"
#include "Scripts/FoodPickup.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/PlayerAttackCollider.h"
#include "Scripts/PlayerController.h"
#include "Scripts/SFXController.h"
#include "Scripts/SpawnManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Widgets.h"
#include "platform/camera/FollowCameraRig.h"
#include "platform/touch/Joystick.h"

namespace dino::test {

/// One physics step per frame keeps trigger events in step with the frames.
inline constexpr float kStep = 0.02f;

struct PlayerWorldOptions {
    // Copied to the player's Level before the run controller is activated.
    std::int32_t level = 0;
    // Reaches the game through the preferences: true is stored as 1 under "newMovementSystem",
    // false as 0.
    bool fixedCamera = false;
    // Without it neither the navigation service nor the ground is created, so the dinosaur's agent
    // has no mesh to stand on.
    bool navMesh = false;
};

/// The stat block of the test dinosaur.
inline constexpr float kMaxHealth = 10.0f;
inline constexpr float kAttackPower = 4.0f;
inline constexpr float kAttackCooldown = 1.0f;
inline constexpr float kAttackRange = 2.0f;
inline constexpr float kMovementSpeed = 5.0f;
inline constexpr Color kBodyColour{0.2f, 0.6f, 0.3f, 1.0f};

class PlayerWorld {
public:
    // The order of the calls matters. Services must be installed before components that may look
    // them up, BuildPlayer takes a pointer to the audio template, and BuildRunController
    // dereferences the player and root that BuildPlayer creates and takes pointers to the
    // templates.
    explicit PlayerWorld(const PlayerWorldOptions& options = {}) {
        Log::SetQuiet(true);
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-player-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the real directory name can be read
        // from the string afterwards. The expectation records a failure but does not stop the
        // constructor.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create a temp dir";
        dataDir = pattern;
        preferences = std::make_unique<Preferences>(dataDir);
        // Stored before any object exists, so a component that reads the setting while it is being
        // created already sees the value the test asked for.
        preferences->SetInt("newMovementSystem", options.fixedCamera ? 1 : 0);
        scene.SetPreferences(preferences.get());
        scene.SetLayerName(8, "Player");
        PhysicsWorld::Install(scene);
        InstallKeyboard(scene);
        if (options.navMesh) {
            BakeFlatGround();
        }
        BuildClips();
        BuildDinosaurTemplate();
        BuildEnemyTemplate();
        BuildAudioTemplate();
        BuildPlayer(options.level);
        BuildRunController();
    }

    // The log is closed before the directory goes, because CollectLog puts its file in there. The
    // error_code overload keeps a failed removal from throwing out of a destructor.
    ~PlayerWorld() {
        Log::CloseFile();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Scene components hold raw pointers to this world's templates and preferences, so a copy
    // would share or outlive what they point to.
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    void Frame(float seconds = kStep) { scene.RunFrame(seconds); }
    /// Runs whole frames of `step` seconds covering `seconds`.
    void Run(float seconds, float step = kStep) {
        // Rounds instead of truncating, because the float quotient can land just below a whole
        // number: 1 second at 0.02 must give 50 frames, not 49. A time shorter than half a step
        // runs no frame, as 0.005 / 0.02 = 0.25 rounds to 0.
        const long frames = std::lround(seconds / step);
        for (long i = 0; i < frames; ++i) {
            scene.RunFrame(step);
        }
    }

    // Reads the reference held by the player, not the template, so it may be called only once the
    // run controller has placed the dinosaur. The same holds for animator() and state().
    SceneObject& dinosaur() const { return player->dinoTransform->object(); }
    Animator& animator() const { return *player->dinoAnimator; }
    std::int32_t state() const { return animator().GetInteger("State"); }
    SFXController& sound() const { return *player->sFXController; }
    // The fallback is 0, so a key that was never written looks the same as one stored as 0.
    int StoredInt(const char* key) const { return preferences->GetInt(key, 0); }
    // Counts direct children of the spawner. AddEnemy puts the dinosaur body there and the Enemy
    // object below that body, so each call raises the count by one, not two.
    int enemyCount() const { return spawner->transform().childCount(); }

    /// An enemy as the spawner makes one, standing at `position`, passive so that it never bites.
    Enemy& AddEnemy(const std::string& name, const Vector3& position) {
        // The body comes from the same template as the player's dinosaur, so both start with the
        // same stat block.
        SceneObject& body =
            scene.Instantiate(*dinosaurTemplate, position, Quaternion::Identity(), &spawner->transform());
        body.SetName(name);
        // The returned component sits on this child object; the dinosaur body is its parent.
        // Passivity is inherited from the enemy template, not set here.
        SceneObject& enemy = scene.Instantiate(*enemyTemplate, &body.transform());
        return *enemy.GetComponent<Enemy>();
    }

    /// The lines the platform log received since this call started collecting them.
    void CollectLog() { Log::OpenFile(dataDir); }
    // Reads the file afresh on each call. If CollectLog was never called there is no file, the
    // first getline fails and the result is empty.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(dataDir / "log.txt");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path dataDir;
    // Declared before the scene and therefore destroyed after it, because the scene keeps a raw
    // pointer to it.
    std::unique_ptr<Preferences> preferences;
    Scene scene;
    const AudioClip* pickUpClip = nullptr;
    const AudioClip* hitClip = nullptr;
    const AudioClip* hurtClip = nullptr;
    const AudioClip* levelUpClip = nullptr;
    const AudioClip* deathClip = nullptr;

    // Owned here; the player, spawner and run controller are given plain pointers, so a template
    // must not be reset or replaced while frames still run.
    std::unique_ptr<ObjectTemplate> dinosaurTemplate;
    std::unique_ptr<ObjectTemplate> enemyTemplate;
    std::unique_ptr<ObjectTemplate> audioTemplate;
    std::unique_ptr<ObjectTemplate> emptyTemplate;

    // The pointers from here on do not own anything: the scene owns the objects and components,
    // and they are set once during construction.
    SceneObject* root = nullptr;
    PlayerController* player = nullptr;
    SceneObject* magnet = nullptr;
    SceneObject* pickupFX = nullptr;
    SceneObject* playerColliders = nullptr;
    SceneObject* mouth = nullptr;
    SceneObject* attackRange = nullptr;
    FollowCameraRig* camera = nullptr;
    Joystick* joystick = nullptr;
    Slider* healthBar = nullptr;
    FillImage* cooldownLeft = nullptr;
    FillImage* cooldownRight = nullptr;

    GameController* game = nullptr;
    SpawnManager* spawner = nullptr;
    TextLabel* levelLabel = nullptr;
    Slider* xpBar = nullptr;
    SceneObject* deathPanel = nullptr;

private:
    // Has to run after the physics set-up and before the dinosaur appears, so that its agent finds
    // a finished mesh.
    void BakeFlatGround() {
        InstallNavigation(scene);
        SceneObject& ground = scene.CreateObject("Ground");
        constexpr float extent = 40.0f;
        constexpr std::int32_t resolution = 41;
        // Moves the terrain's corner by half its extent, so 40 units of ground run from -20 to 20
        // on x and z with the origin in the middle.
        ground.transform().SetPosition({-extent * 0.5f, 0.0f, -extent * 0.5f});
        Terrain& terrain = ground.AddComponent<Terrain>();
        terrain.size = {extent, 5.0f, extent};
        // The height list is square: 41 x 41 = 1681 zeros. With 40 intervals over 40 units the
        // samples lie one unit apart.
        terrain.SetHeights(resolution, std::vector<float>(static_cast<std::size_t>(resolution * resolution), 0.0f));
        NavigationSurfaceBuilder& builder = ground.AddComponent<NavigationSurfaceBuilder>();
        EXPECT_TRUE(builder.Bake()) << builder.lastError();
    }

    // These names are the link to BuildAudioTemplate, which writes the same strings into the sound
    // controller; change them in both places.
    void BuildClips() {
        AudioClipLibrary clips;
        for (const char* name : {"pickup", "hit", "hurt", "levelup", "death"}) {
            clips.Add(AudioClip(name, 0.5f));
        }
        InstallAudio(scene, std::move(clips));
        // Looked up through the scene because the library was moved into the audio service;
        // pointers taken from the local variable would not outlive this function.
        pickUpClip = FindAudioClip(scene, "pickup");
        hitClip = FindAudioClip(scene, "hit");
        hurtClip = FindAudioClip(scene, "hurt");
        levelUpClip = FindAudioClip(scene, "levelup");
        deathClip = FindAudioClip(scene, "death");
    }

    void BuildDinosaurTemplate() {
        dinosaurTemplate = std::make_unique<ObjectTemplate>("test/Raptor", "Raptor");
        SceneObject& dino = dinosaurTemplate->root();
        DinoStats& stats = dino.AddComponent<DinoStats>();
        stats.MaxHealth = kMaxHealth;
        stats.AttackPower = kAttackPower;
        stats.AttackCooldown = kAttackCooldown;
        stats.AttackRange = kAttackRange;
        stats.MovementSpeed = kMovementSpeed;
        dino.AddComponent<Animator>();
        NavigationAgent& agent = dino.AddComponent<NavigationAgent>();
        // A value that differs from kMovementSpeed, so a test can tell whether the stat block's 5
        // was applied.
        agent.speed = 1.0f; // the player's set-up replaces it with the stat block's speed
        agent.radius = 0.2f;
        // Renderers before the rig: the rig reads the eye's blend shapes in its creation step.
        SkinnedMeshRenderer& body = dinosaurTemplate->CreateChild(dino, "Body").AddComponent<SkinnedMeshRenderer>();
        body.SetMaterial(Material{"skin", kBodyColour});
        SkinnedMeshRenderer& eyeLeft = dinosaurTemplate->CreateChild(dino, "EyeL").AddComponent<SkinnedMeshRenderer>();
        SkinnedMeshRenderer& eyeRight = dinosaurTemplate->CreateChild(dino, "EyeR").AddComponent<SkinnedMeshRenderer>();
        DinoControll& rig = dino.AddComponent<DinoControll>();
        rig.dinoRenderer = &body;
        rig.eyeLeft = &eyeLeft;
        rig.eyeRight = &eyeRight;
        // The rig refers to its own root, and to children created on the same template, never to
        // scene objects.
        rig.dinoTransform = &dino.transform();
        rig.youngDinoLeftEye = &dinosaurTemplate->CreateChild(dino, "YoungEyeL").transform();
        rig.youngDinoRightEye = &dinosaurTemplate->CreateChild(dino, "YoungEyeR").transform();
        rig.oldDinoLeftEye = &dinosaurTemplate->CreateChild(dino, "OldEyeL").transform();
        rig.oldDinoRightEye = &dinosaurTemplate->CreateChild(dino, "OldEyeR").transform();
    }

    void BuildEnemyTemplate() {
        enemyTemplate = std::make_unique<ObjectTemplate>("test/Enemy", "Enemy");
        SceneObject& enemy = enemyTemplate->root();
        enemy.SetTag(Tag::Named("Enemy"));
        BoxCollider& box = enemy.AddComponent<BoxCollider>();
        box.SetTrigger(true);
        // With a height of 0.4 around 0.5 the box spans 0.3 to 0.7 in local y. BuildPlayer lifts
        // the attack range to the same 0.5, so the two can meet on flat ground.
        box.SetCenter({0.0f, 0.5f, 0.0f});
        box.SetSize({0.4f, 0.4f, 0.4f});
        Enemy& behaviour = enemy.AddComponent<Enemy>();
        // Set on the template, so enemies from AddEnemy and from the spawner alike start passive.
        behaviour.IsPassive = true;
        behaviour.healthBar = &enemyTemplate->CreateChild(enemy, "Bar").AddComponent<Slider>();
        behaviour.levelTextUI = &enemyTemplate->CreateChild(enemy, "LevelText").AddComponent<TextLabel>();
        // A bare object without components. The run controller uses it for all food and power-up
        // slots, so whatever it spawns there cannot act on the player.
        emptyTemplate = std::make_unique<ObjectTemplate>("test/Empty", "Empty");
    }

    void BuildAudioTemplate() {
        audioTemplate = std::make_unique<ObjectTemplate>("test/Audio", "Audio");
        SceneObject& audio = audioTemplate->root();
        audio.SetTag(Tag::Named("SFXController"));
        // The sources are added before the controller, so they are already on the object when the
        // controller is created. Play-on-awake is off to keep the scene silent until a sound is
        // requested.
        for (int i = 0; i < 3; ++i) {
            audio.AddComponent<AudioSource>().SetPlayOnAwake(false);
        }
        SFXController& sfx = audio.AddComponent<SFXController>();
        sfx.pickUpCoinSFX = "pickup";
        sfx.hit1SFX = "hit";
        sfx.hit2SFX = "hurt";
        sfx.powerUp1SFX = "levelup";
        sfx.deathSFX = "death";
    }

    // A null tag leaves the new object's tag untouched.
    SceneObject& Child(SceneObject& parent, std::string name, const char* tag = nullptr) {
        SceneObject& child = scene.CreateObject(std::move(name), &parent.transform());
        if (tag != nullptr) {
            child.SetTag(Tag::Named(tag));
        }
        return child;
    }

    // Leaves the player half wired: its health bar, cooldown images and joystick belong to the
    // display and are filled in by BuildRunController.
    void BuildPlayer(std::int32_t level) {
        root = &scene.CreateObject("Player");
        root->SetTag(Tag::Named("Player"));
        player = &root->AddComponent<PlayerController>();
        player->Level = level;
        magnet = &Child(*root, "Magnet", "PlayerMagnet");
        pickupFX = &Child(*root, "PickupFX", "PickupFX");
        playerColliders = &Child(*root, "Colliders", "PlayerColliders");
        mouth = &Child(*root, "Mouth");
        mouth->AddComponent<FoodPickup>();
        player->levelUpFX = &Child(*root, "LevelUpFX");
        player->speedUpFX = &Child(*root, "SpeedUpFX");
        player->healFX = &Child(*root, "HealFX");
        attackRange = &Child(*root, "AttackRange");
        attackRange->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
        attackRange->AddComponent<BoxCollider>().SetTrigger(true);
        attackRange->AddComponent<PlayerAttackCollider>();
        player->attackRangeCollider = attackRange;
        // The player receives a template here, not a live audio object, so sound() depends on the
        // controller the player itself holds later.
        player->musicControllerTemplate = audioTemplate.get();

        SceneObject& rig = scene.CreateObject("Camera");
        rig.transform().SetPosition({0.0f, 6.0f, -8.0f});
        camera = &rig.AddComponent<FollowCameraRig>();
        player->virtualCamera = camera;
    }

    void BuildRunController() {
        SceneObject& hud = scene.CreateObject("HUD");
        healthBar = &Child(hud, "HealthBar").AddComponent<Slider>();
        // One object plays two parts: its image shows the cooldown, and the object itself is
        // passed to the run controller as the left attack button. The right side works the same
        // way.
        SceneObject& attackLeft = Child(hud, "AttackLeft");
        cooldownLeft = &attackLeft.AddComponent<FillImage>();
        SceneObject& attackRight = Child(hud, "AttackRight");
        cooldownRight = &attackRight.AddComponent<FillImage>();
        SceneObject& joystickHolder = Child(hud, "JoystickHolder");
        joystick = &Child(joystickHolder, "Joystick").AddComponent<Joystick>();
        player->healthBar = healthBar;
        player->attackCooldownUILeft = cooldownLeft;
        player->attackCooldownUIRight = cooldownRight;
        player->joystick = joystick;

        SceneObject& spawnerObject = scene.CreateObject("Enemies");
        spawner = &spawnerObject.AddComponent<SpawnManager>();
        spawner->enemyTemplate = enemyTemplate.get();
        // The nearest corner, (15, 0, 15), is about 21.2 units from the origin, which keeps
        // spawned enemies well outside the attack range of 2.
        spawner->minSpawnPos = {15.0f, 0.0f, 15.0f};
        spawner->maxSpawnPos = {18.0f, 0.0f, 18.0f};

        // Its fields are set before its creation step, as a scene load does.
        SceneObject& run = scene.CreateObject("Run");
        run.SetActive(false);
        game = &run.AddComponent<GameController>();
        // No food is requested, so counts and scores in a test come from what the test does.
        game->foodAmount = 0;
        game->playerParent = &root->transform();
        game->dinosaurs = {dinosaurTemplate.get()};
        game->powerUps = {emptyTemplate.get(), emptyTemplate.get(), emptyTemplate.get()};
        game->foodTemplate = game->foodLv2Template = game->foodLv3Template = emptyTemplate.get();
        game->spawnManager = spawner;
        game->scorePoints = &Child(hud, "Score").AddComponent<TextLabel>();
        // The chained assignment gives the test and the run controller the same widget, so the
        // test reads exactly what the controller writes. The experience bar and death panel below
        // are shared likewise.
        levelLabel = game->levelPoints = &Child(hud, "Level").AddComponent<TextLabel>();
        xpBar = game->xpBar = &Child(hud, "XPBar").AddComponent<Slider>();
        // Anything but the value the set-up should give, so that a refused value shows.
        xpBar->SetValue(0.5f);
        deathPanel = game->deathPanel = &Child(hud, "DeathPanel");
        game->deathScoreValue = &Child(*deathPanel, "Score").AddComponent<TextLabel>();
        game->deathHighScoreValue = &Child(*deathPanel, "HighScore").AddComponent<TextLabel>();
        game->deathLevelValue = &Child(*deathPanel, "Level").AddComponent<TextLabel>();
        game->leaderboardButton = &Child(*deathPanel, "Leaderboard");
        game->submitHighScorePanel = &Child(hud, "SubmitHighScore");
        game->submitHighScorePanelScoreValue = &Child(*game->submitHighScorePanel, "Score").AddComponent<TextLabel>();
        game->attackButtonLeft = &attackLeft;
        game->attackButtonRight = &attackRight;
        game->endRunPanel = &Child(hud, "EndRunPanel");
        game->endRunOpenButton = &Child(hud, "EndRunOpen");
        game->joystickHolderObject = &joystickHolder;
        game->FPSCounter = &Child(hud, "FPS");
        // Must stay the last step: a reference assigned after it would be missing during the
        // controller's creation step.
        run.SetActive(true);
    }
};

} // namespace dino::test
