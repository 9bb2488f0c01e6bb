/*
 * Assembles a run whose species, levels and pickups can be chosen per test, then lets the test add
 * ground, slabs and enemies as needed. Free functions make the templates; the RunStage constructor
 * installs the services, creates the objects that use those templates and finally activates the
 * run controller. Tests then call Run or drive the scene directly and inspect the public pointers.
 * The caller supplies the preferences, and the static GameController::instance is shared between
 * stages, which is why the destructor has to deal with it.
 */
#pragma once
// A small game scene built in code from the real behaviours: dinosaur and enemy templates as the
// scene data makes them, the run controller, the player root with its controller, mouth, magnet
// and attack box, the sound-effect player and the enemy spawner. Tests drive it with injected
// frame times; pickups and the map are kept small and far from the player unless a test puts
// them near.

#include <memory>
#include <string>
#include <vector>

#include "Scripts/DinoControll.h"
#include "Scripts/Enemy.h"
#include "Scripts/Food.h"
#include "Scripts/FoodPickup.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/PlayerAttackCollider.h"
#include "Scripts/PlayerController.h"
#include "Scripts/PowerUp.h"
#include "Scripts/SFXController.h"
#include "Scripts/SpawnManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/ObjectTemplate.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"
#include "platform/Widgets.h"
#include "platform/camera/FollowCameraRig.h"
#include "platform/touch/Joystick.h"

namespace dino::test {

// These numbers are used both to name the layers in the scene and to build the masks of enemies
// and spawner, so objects and masks agree as long as the constants are used throughout.
inline constexpr Layer kPlayerLayer = 8;
inline constexpr Layer kGroundLayer = 9;
inline constexpr Layer kEnemyLayer = 10;

/// What one dinosaur species of the test is made of.
struct Species {
    // The defaults describe the enemy species, since RunOptions leaves that one unchanged; the
    // player overrides the first five values.
    float maxHealth = 20.0f;
    float attackPower = 3.0f;
    float attackCooldown = 2.0f;
    float attackRange = 3.0f;
    float movementSpeed = 4.0f;
    /// Uniform local scale of the template's root: the adult size.
    float adultScale = 2.0f;
    /// Blend shapes of each eye mesh (0: a rig without eye shapes).
    int eyeShapes = 4;
    Color bodyColour{0.2f, 0.6f, 0.3f, 1.0f};
};

// Makes a mesh with no geometry, just the requested number of blend shapes with empty data: 4
// gives Shape0 to Shape3, and 0 gives a mesh without shapes. Enough for code that looks at shape
// counts and weights.
inline std::shared_ptr<const Mesh> MeshWithShapes(std::string name, int shapes) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::move(name);
    for (int i = 0; i < shapes; ++i) {
        mesh->blendShapes.push_back({"Shape" + std::to_string(i), {}, {}});
    }
    return mesh;
}

// The values are local to the template's root, so the adult scale multiplies them: at scale 2 a
// marker at (-0.25, 1.1, 1.0) ends up at (-0.5, 2.2, 2.0) from the dinosaur's origin. Yaw is in
// degrees.
inline SceneObject& Marker(ObjectTemplate& dino, const char* name, const Vector3& position, float scale, float yaw) {
    SceneObject& marker = dino.CreateChild(dino.root(), name);
    marker.transform().SetLocalPosition(position);
    marker.transform().SetLocalScale({scale, scale, scale});
    marker.transform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
    return marker;
}

/// A dinosaur template as the model tools make one: stats, rig, animator and navigation agent on
/// the root, a body with the young shape, two eyes with the eye shapes, and the four eye markers.
inline std::unique_ptr<ObjectTemplate> MakeDinosaurTemplate(const Species& species, const std::string& name = "Dino") {
    auto dino = std::make_unique<ObjectTemplate>("test/" + name, name);
    SceneObject& root = dino->root();
    root.transform().SetLocalScale({species.adultScale, species.adultScale, species.adultScale});

    DinoStats& stats = root.AddComponent<DinoStats>();
    stats.MaxHealth = species.maxHealth;
    stats.AttackPower = species.attackPower;
    stats.AttackCooldown = species.attackCooldown;
    stats.AttackRange = species.attackRange;
    stats.MovementSpeed = species.movementSpeed;
    // Its references are filled in at the end of the function, after the renderers and markers
    // they point to have been created.
    DinoControll& rig = root.AddComponent<DinoControll>();
    root.AddComponent<Animator>();
    root.AddComponent<NavigationAgent>();

    SceneObject& body = dino->CreateChild(root, "Body");
    SkinnedMeshRenderer& bodyRenderer = body.AddComponent<SkinnedMeshRenderer>();
    Material skin;
    skin.color = species.bodyColour;
    // One shape on the body, while each eye gets as many as the species asks for. The colour
    // travels in the shared material.
    bodyRenderer.SetMesh(MeshWithShapes("Body", 1), {std::make_shared<const Material>(skin)});
    SceneObject& eyeLeft = dino->CreateChild(root, "EyeLeft");
    SceneObject& eyeRight = dino->CreateChild(root, "EyeRight");
    SkinnedMeshRenderer& leftRenderer = eyeLeft.AddComponent<SkinnedMeshRenderer>();
    SkinnedMeshRenderer& rightRenderer = eyeRight.AddComponent<SkinnedMeshRenderer>();
    leftRenderer.SetMesh(MeshWithShapes("Eye", species.eyeShapes));
    rightRenderer.SetMesh(MeshWithShapes("Eye", species.eyeShapes));

    rig.dinoRenderer = &bodyRenderer;
    rig.eyeLeft = &leftRenderer;
    rig.eyeRight = &rightRenderer;
    rig.dinoTransform = &root.transform();
    // Left and right markers mirror each other in x and yaw. The young pair is larger, lower and
    // further back than the old pair, so growth from one to the other changes position, scale and
    // angle at once.
    rig.youngDinoLeftEye = &Marker(*dino, "YoungLeft", {-0.3f, 0.8f, 0.7f}, 1.6f, -10.0f).transform();
    rig.youngDinoRightEye = &Marker(*dino, "YoungRight", {0.3f, 0.8f, 0.7f}, 1.6f, 10.0f).transform();
    rig.oldDinoLeftEye = &Marker(*dino, "OldLeft", {-0.25f, 1.1f, 1.0f}, 1.0f, -30.0f).transform();
    rig.oldDinoRightEye = &Marker(*dino, "OldRight", {0.25f, 1.1f, 1.0f}, 1.0f, 30.0f).transform();
    return dino;
}

/// The enemy template: an object tagged "Enemy" with its box, a health bar, a level label and a
/// jaw sphere below it.
inline std::unique_ptr<ObjectTemplate> MakeEnemyTemplate() {
    auto enemy = std::make_unique<ObjectTemplate>("test/Enemy", "Enemy");
    SceneObject& root = enemy->root();
    root.SetTag(Tag::Named("Enemy"));
    root.SetLayer(kEnemyLayer);
    // Half the height of the box below, so the box spans 0 to 1 in the parent's local units
    // instead of sinking halfway into the ground.
    root.transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    root.AddComponent<BoxCollider>().SetSize({1.0f, 1.0f, 1.0f});
    Enemy& behaviour = root.AddComponent<Enemy>();
    behaviour.healthBar = &enemy->CreateChild(root, "HealthBar").AddComponent<Slider>();
    behaviour.levelTextUI = &enemy->CreateChild(root, "Level").AddComponent<TextLabel>();
    // Without these masks the enemy's ground and player queries would have no layer to match; they
    // must name the layers that AddGround, AddSlab and the player's objects use.
    behaviour.groundLayer = LayerMask::Of(kGroundLayer);
    behaviour.playerLayer = LayerMask::Of(kPlayerLayer);
    behaviour.walkPointRange = 10.0f;
    // A separate child, because the trigger sphere must be distinguishable from the enemy's box on
    // the root.
    SceneObject& jaw = enemy->CreateChild(root, "Jaw");
    jaw.SetLayer(kEnemyLayer);
    SphereCollider& bite = jaw.AddComponent<SphereCollider>();
    bite.SetRadius(0.3f);
    bite.SetTrigger(true);
    return enemy;
}

/// A pickup template: a trigger sphere with the given behaviour set up by `fill`.
template <class T, class F>
std::unique_ptr<ObjectTemplate> MakePickupTemplate(const std::string& name, const char* tag, F&& fill) {
    // The name serves as both the path, after "test/", and the object name.
    auto pickup = std::make_unique<ObjectTemplate>("test/" + name, name);
    SceneObject& root = pickup->root();
    if (tag != nullptr) {
        root.SetTag(Tag::Named(tag));
    }
    SphereCollider& sphere = root.AddComponent<SphereCollider>();
    sphere.SetTrigger(true);
    sphere.SetRadius(0.5f);
    // Runs while the template is being built, so each copy made from it carries the settings. The
    // callback is not kept, which lets callers capture locals by reference.
    fill(root.AddComponent<T>());
    return pickup;
}

struct RunOptions {
    // Filled by position, so it depends on the field order in Species: health 1000, power 5,
    // cooldown 1, range 2, speed 4. The large health lets the player survive long fights; scale,
    // eye shapes and colour keep their defaults.
    Species player{1000.0f, 5.0f, 1.0f, 2.0f, 4.0f};
    Species enemy;
    std::int32_t playerLevel = 1;
    std::int32_t foodAmount = 10;
    Vector3 playerPosition{0.0f, 0.0f, 0.0f};
};

/// The run. Owns the templates; the scene owns the objects.
struct RunStage {
    // The preferences are borrowed and must outlive the stage. Services go in before any object,
    // templates before the objects that take pointers to them, and the run controller comes last
    // because it needs the player and the spawner.
    explicit RunStage(Preferences& preferences, const RunOptions& options = {}) {
        Log::SetQuiet(true);
        scene.SetPreferences(&preferences);
        scene.SetLayerName(kPlayerLayer, "Player");
        scene.SetLayerName(kGroundLayer, "Ground");
        scene.SetLayerName(kEnemyLayer, "Enemy");
        PhysicsWorld::Install(scene);
        InstallNavigation(scene);
        keyboard = &InstallKeyboard(scene);
        // The service starts without these clips; they are added through it, under the names that
        // MakeSoundEffects assigns.
        AudioService& audio = InstallAudio(scene);
        for (const char* clip : {"pickup", "hit", "hurt", "levelup", "death"}) {
            audio.clips().Add(AudioClip(clip, 0.3f));
        }

        playerDinoTemplate = MakeDinosaurTemplate(options.player, "PlayerDino");
        enemyDinoTemplate = MakeDinosaurTemplate(options.enemy, "EnemyDino");
        enemyTemplate = MakeEnemyTemplate();
        MakePickupTemplates();

        MakeSoundEffects();
        MakeSpawner();
        MakePlayer(options);
        MakeRunController(options);
    }
    // The static pointer would otherwise still refer to a destroyed controller when the next test
    // starts. It is cleared only if it is this stage's own, so another stage that has taken it
    // over is left alone.
    ~RunStage() {
        if (GameController::instance == runController) {
            GameController::instance = nullptr;
        }
    }
    // A copied stage would share raw pointers into a scene and templates that belong to the first
    // one.
    RunStage(const RunStage&) = delete;
    RunStage& operator=(const RunStage&) = delete;

    /// Frames of `seconds` each for `total` seconds of game time.
    void Run(float total, float seconds = 0.125f) {
        // Rounds up to whole frames: 0.3 seconds at 0.125 runs three frames and so covers 0.375.
        // The step must be greater than zero, or the loop never ends. Steps such as 0.125 add up
        // without rounding error, while others may gain or lose a frame on long runs.
        for (float t = 0.0f; t < total; t += seconds) {
            scene.RunFrame(seconds);
        }
    }

    /// An enemy as the spawner makes one: a dinosaur object at `position` with the enemy under it.
    Enemy& SpawnEnemyAt(const Vector3& position, float yaw = 0.0f) {
        // The dinosaur hangs under the spawner, as spawned ones do, and takes the position and
        // yaw; the enemy object below it follows through its parent.
        SceneObject& dinosaur = scene.Instantiate(*enemyDinoTemplate, position, Quaternion::Euler({0.0f, yaw, 0.0f}),
                                                  &spawner->transform());
        SceneObject& enemy = scene.Instantiate(*enemyTemplate, &dinosaur.transform());
        // Relies on the Enemy component that MakeEnemyTemplate puts on the template's root.
        return *enemy.GetComponent<Enemy>();
    }

    /// Live enemies, the dead ones still lying there included.
    std::vector<Enemy*> Enemies() const {
        std::vector<Enemy*> enemies;
        scene.FindComponents(enemies);
        return enemies;
    }
    template <class T>
    int Count() const {
        // Searches the scene on each call, so the result reflects the moment of the call and
        // should be taken again after running frames.
        std::vector<T*> found;
        scene.FindComponents(found);
        return static_cast<int>(found.size());
    }

    // Needs the rig that the player holds, so it may be called only after the run controller has
    // set the player up.
    SceneObject& PlayerDino() const { return player->dinoControl->object(); }

    /// Flat ground on the ground layer around the origin, with a baked navigation mesh.
    void AddGround(float extent = 60.0f) {
        // Not called by the constructor: a test that needs walking enemies or ground checks has to
        // ask for it. The navigation service is already installed by then.
        SceneObject& ground = scene.CreateObject("Ground");
        ground.SetLayer(kGroundLayer);
        // Centres the square on the origin: with the default extent of 60 it reaches from -30 to
        // 30 on x and z.
        ground.transform().SetPosition({-extent * 0.5f, 0.0f, -extent * 0.5f});
        Terrain& terrain = ground.AddComponent<Terrain>();
        terrain.size = {extent, 5.0f, extent};
        constexpr std::int32_t kResolution = 33;
        // 33 x 33 = 1089 zero heights; their 32 intervals over 60 units give a spacing of 1.875.
        terrain.SetHeights(kResolution, std::vector<float>(kResolution * kResolution, 0.0f));
        // Serves physics queries against the ground layer, whereas the builder below serves path
        // finding; the two do not replace each other.
        ground.AddComponent<TerrainCollider>();
        NavigationSurfaceBuilder& builder = ground.AddComponent<NavigationSurfaceBuilder>();
        EXPECT_TRUE(builder.Bake()) << builder.lastError();
    }
    /// A solid box on the ground layer.
    void AddSlab(const Vector3& centre, const Vector3& size) {
        // The centre is the middle of the box, so a slab of height 1 must be placed at y = 0.5 to
        // rest on the ground. Nothing is baked here: a mesh built earlier by AddGround stays as it
        // was.
        SceneObject& slab = scene.CreateObject("Slab");
        slab.SetLayer(kGroundLayer);
        slab.transform().SetPosition(centre);
        slab.AddComponent<BoxCollider>().SetSize(size);
    }

    Scene scene;
    Keyboard* keyboard = nullptr;
    std::unique_ptr<ObjectTemplate> playerDinoTemplate;
    std::unique_ptr<ObjectTemplate> enemyDinoTemplate;
    std::unique_ptr<ObjectTemplate> enemyTemplate;
    // Both arrays use the slot as meaning: food by level, power-ups by the numeric value of their
    // type.
    std::unique_ptr<ObjectTemplate> foodTemplates[3];
    std::unique_ptr<ObjectTemplate> powerUpTemplates[3];
    GameController* runController = nullptr;
    SpawnManager* spawner = nullptr;
    PlayerController* player = nullptr;
    SFXController* sounds = nullptr;
    SceneObject* mouth = nullptr;
    SceneObject* magnet = nullptr;

private:
    void MakePickupTemplates() {
        // Slot order has to match the run controller's food templates, which take slot 0 as the
        // basic food, 1 as level 2 and 2 as level 3.
        const GameController::PointsAction points[3] = {GameController::PointsAction::FoodPickup,
                                                        GameController::PointsAction::FoodLv2Pickup,
                                                        GameController::PointsAction::FoodLv3Pickup};
        for (int i = 0; i < 3; ++i) {
            foodTemplates[i] = MakePickupTemplate<Food>("Food" + std::to_string(i), "Food",
                                                        [&](Food& food) { food.foodPoints = points[i]; });
            // Turns the slot into the type, which relies on the enumeration having values for 0, 1
            // and 2.
            const auto type = static_cast<PowerUpType>(i);
            powerUpTemplates[i] = MakePickupTemplate<PowerUp>("PowerUp" + std::to_string(i), nullptr,
                                                              [type](PowerUp& powerUp) { powerUp.type = type; });
        }
    }

    void MakeSoundEffects() {
        SceneObject& audio = scene.CreateObject("Audio");
        // The sound object is placed in the scene ready-made and tagged, and the player's
        // musicControllerTemplate stays unset in this stage.
        audio.SetTag(Tag::Named("SFXController"));
        for (int i = 0; i < 3; ++i) {
            audio.AddComponent<AudioSource>().SetPlayOnAwake(false);
        }
        sounds = &audio.AddComponent<SFXController>();
        sounds->sfxVolumeSlider = &scene.CreateObject("SFX slider").AddComponent<Slider>();
        sounds->pickUpCoinSFX = "pickup";
        sounds->hit1SFX = "hit";
        sounds->hit2SFX = "hurt";
        sounds->powerUp1SFX = "levelup";
        sounds->deathSFX = "death";
    }

    // Needs the enemy template, so it must follow MakeEnemyTemplate.
    void MakeSpawner() {
        SceneObject& enemies = scene.CreateObject("Enemies");
        spawner = &enemies.AddComponent<SpawnManager>();
        spawner->enemyTemplate = enemyTemplate.get();
        spawner->groundLayer = LayerMask::Of(kGroundLayer);
        // The nearest corner is about 424 units from the origin, so enemies from the spawner do
        // not disturb a test around the player; those it wants close come from SpawnEnemyAt.
        spawner->minSpawnPos = {300.0f, 0.0f, 300.0f};
        spawner->maxSpawnPos = {400.0f, 0.0f, 400.0f};
    }

    SceneObject& Child(SceneObject& parent, const char* name) { return scene.CreateObject(name, &parent.transform()); }

    // Must run before MakeRunController, which uses the player's transform as the parent for the
    // dinosaur.
    void MakePlayer(const RunOptions& options) {
        SceneObject& root = scene.CreateObject("Player");
        root.SetTag(Tag::Named("Player"));
        // Moves the root before its controller is added, so the controller never sees another
        // starting place.
        root.transform().SetPosition(options.playerPosition);
        player = &root.AddComponent<PlayerController>();
        player->Level = options.playerLevel;
        player->joystick = &scene.CreateObject("Joystick").AddComponent<Joystick>();
        player->virtualCamera = &scene.CreateObject("Camera").AddComponent<FollowCameraRig>();
        player->healthBar = &scene.CreateObject("Health").AddComponent<Slider>();
        player->attackCooldownUILeft = &scene.CreateObject("CooldownLeft").AddComponent<FillImage>();
        player->attackCooldownUIRight = &scene.CreateObject("CooldownRight").AddComponent<FillImage>();
        player->speedUpFX = &Child(root, "SpeedUpFX");
        player->healFX = &Child(root, "HealFX");
        player->levelUpFX = &Child(root, "LevelUpFX");

        SceneObject& attack = Child(root, "AttackRange");
        attack.AddComponent<BoxCollider>().SetTrigger(true);
        attack.AddComponent<PlayerAttackCollider>();
        player->attackRangeCollider = &attack;

        mouth = &Child(root, "Mouth");
        SphereCollider& lips = mouth->AddComponent<SphereCollider>();
        lips.SetTrigger(true);
        // Pickups also have radius 0.5, so the mouth touches one when the centres are 1 unit
        // apart, while the magnet with radius 3 reaches it at 3.5. A pickup drawn in therefore
        // meets the magnet first. This assumes the player root keeps its unit scale.
        lips.SetRadius(0.5f);
        mouth->AddComponent<FoodPickup>();

        magnet = &Child(root, "Magnet");
        magnet->SetTag(Tag::Named("PlayerMagnet"));
        SphereCollider& reach = magnet->AddComponent<SphereCollider>();
        reach.SetTrigger(true);
        reach.SetRadius(3.0f);
    }

    SceneObject& Panel(const char* name) { return scene.CreateObject(name); }
    TextLabel& Label(const char* name) { return scene.CreateObject(name).AddComponent<TextLabel>(); }

    void MakeRunController(const RunOptions& options) {
        // Created inactive so that every reference is in place before its creation step.
        SceneObject& object = scene.CreateObject("GameController");
        object.SetActive(false);
        runController = &object.AddComponent<GameController>();
        GameController& run = *runController;
        run.playerParent = &player->transform();
        run.dinosaurs = {playerDinoTemplate.get()};
        run.spawnManager = spawner;
        run.foodTemplate = foodTemplates[0].get();
        run.foodLv2Template = foodTemplates[1].get();
        run.foodLv3Template = foodTemplates[2].get();
        run.powerUps = {powerUpTemplates[0].get(), powerUpTemplates[1].get(), powerUpTemplates[2].get()};
        // The creation step may read this, and activation happens inside the constructor, so a
        // test changes it through RunOptions and not on the finished controller.
        run.foodAmount = options.foodAmount;
        // Food and power-ups get separate areas, both about 707 units or more from the origin and
        // at least 1000 apart in x, so none is picked up by chance.
        run.foodMinSpawnPos = {500.0f, 0.0f, 500.0f};
        run.foodMaxSpawnPos = {600.0f, 0.0f, 600.0f};
        run.powerUpMinSpawnPos = {-600.0f, 0.0f, 500.0f};
        run.powerUpMaxSpawnPos = {-500.0f, 0.0f, 600.0f};
        run.scorePoints = &Label("Score");
        run.levelPoints = &Label("LevelLabel");
        run.xpBar = &scene.CreateObject("XP").AddComponent<Slider>();
        run.deathPanel = &Panel("DeathPanel");
        run.deathScoreValue = &Label("DeathScore");
        run.deathHighScoreValue = &Label("DeathHighScore");
        run.deathLevelValue = &Label("DeathLevel");
        run.leaderboardButton = &Panel("LeaderboardButton");
        run.attackButtonLeft = &Panel("AttackLeft");
        run.attackButtonRight = &Panel("AttackRight");
        run.endRunPanel = &Panel("EndRunPanel");
        run.endRunOpenButton = &Panel("EndRunButton");
        run.joystickHolderObject = &Panel("JoystickHolder");
        run.submitHighScorePanel = &Panel("SubmitPanel");
        run.submitHighScorePanelScoreValue = &Label("SubmitScore");
        run.FPSCounter = &Panel("FPS");
        // Comes after all assignments, since activation lets the controller start with whatever is
        // set at that moment.
        object.SetActive(true);
    }
};

} // namespace dino::test
