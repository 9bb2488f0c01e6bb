/*
 * Describes seven dinosaurs as plain data: one function per species fills a SpeciesDesc with
 * colours, body sweep, head, legs, ornaments and gait, using small helpers that only shorten the
 * tables. AllSpecies builds the list once and FindSpecies searches it, so callers see these values
 * read-only. In the tables x points to the side, y up and z forward. Trunk, legs and body
 * ornaments share one model space, while skull sections and ornaments marked `onHead` use the
 * head's own space. Fields a species leaves out keep their defaults.
 */
#include "tools/dinomodels/Species.h"

namespace dino::models {
namespace {

// Values are passed on by position, so the order here must match SweepKey's fields. `top` and
// `bottom` are measured from `y`: the Raptor's hips key, at 0.92 with 0.17 and 0.20, spans 0.72 to
// 1.09. Without a joint, a key only shapes the body.
SweepKey Key(float z, float y, float halfWidth, float top, float bottom, std::optional<Joint> joint = std::nullopt) {
    return {z, y, halfWidth, top, bottom, joint};
}

SweepKey Round(float z, float y, float radius, std::optional<Joint> joint = std::nullopt) {
    return {z, y, radius, radius, radius, joint};
}

HeadKey Section(float forward, float up, float halfWidth, float top, float bottom) {
    return {forward, up, halfWidth, top, bottom};
}

glm::vec3 Rgb(float r, float g, float b) {
    return {r, g, b};
}

// Sets just the fields a spike uses; `path`, `radii` and `rimColour` keep their defaults. `base`
// is in head space when `onHead` is set, otherwise in model space. `direction` need not have unit
// length, as AddSpike normalises it.
Ornament Spike(bool onHead, bool mirrored, Joint joint, glm::vec3 base, glm::vec3 direction, float length,
               glm::vec2 radii, float bend, glm::vec3 colour) {
    Ornament ornament;
    ornament.kind = OrnamentKind::Spike;
    ornament.onHead = onHead;
    ornament.mirrored = mirrored;
    ornament.joint = joint;
    ornament.base = base;
    ornament.direction = direction;
    ornament.length = length;
    ornament.baseRadii = radii;
    ornament.bend = bend;
    ornament.colour = colour;
    return ornament;
}

SpeciesDesc Raptor() {
    SpeciesDesc s;
    s.id = "raptor";
    s.displayName = "Raptor";
    // The claw colour is not set here, so the sickle claw further down takes the default from
    // SpeciesDesc; a colour of its own would have to be set before that line.
    s.colours.skin = Rgb(0.52f, 0.84f, 0.24f);
    s.colours.back = Rgb(0.10f, 0.60f, 0.54f);
    s.colours.belly = Rgb(0.97f, 0.94f, 0.70f);
    s.colours.stripe = Rgb(0.05f, 0.42f, 0.40f);
    s.colours.iris = Rgb(1.00f, 0.80f, 0.10f);
    // Keys run from the tail's tip to the top of the neck with rising z. In each species Hips,
    // Spine and Neck are tagged once, in this order, with the hips at z = 0, so the other z values
    // read as distances from the hips.
    s.sweep = {
        Round(-1.32f, 0.96f, 0.015f),
        Round(-1.00f, 0.95f, 0.04f),
        Round(-0.68f, 0.94f, 0.065f),
        Key(-0.36f, 0.93f, 0.11f, 0.11f, 0.12f),
        Key(0.00f, 0.92f, 0.16f, 0.17f, 0.20f, Joint::Hips),
        Key(0.35f, 0.98f, 0.15f, 0.16f, 0.19f, Joint::Spine),
        Round(0.56f, 1.10f, 0.09f, Joint::Neck),
        Round(0.64f, 1.28f, 0.07f),
    };
    s.head.upper = {Section(-0.06f, 0.02f, 0.06f, 0.06f, 0.04f), Section(0.05f, 0.02f, 0.075f, 0.07f, 0.05f),
                    Section(0.18f, 0.00f, 0.055f, 0.05f, 0.035f), Section(0.31f, -0.02f, 0.032f, 0.035f, 0.025f)};
    // The jaw's sections are measured from this hinge, not from the head's origin: the last one,
    // at 0.29, lies at 0.245 in head space, short of the snout at 0.31.
    s.head.jawPivot = {-0.045f, 0.0f};
    // Deep enough to reach up into the skull when shut, with a heel behind the hinge, so the open
    // jaw is a solid wedge under the skull rather than a stick below a gap.
    s.head.jaw = {Section(-0.05f, 0.01f, 0.055f, 0.045f, 0.035f), Section(0.04f, 0.0f, 0.058f, 0.05f, 0.04f),
                  Section(0.17f, -0.01f, 0.045f, 0.04f, 0.03f), Section(0.29f, -0.01f, 0.026f, 0.03f, 0.016f)};
    s.head.eyeForward = 0.04f;
    s.head.eyeAngle = 50.0f;
    s.head.eyeRadius = 0.046f;
    s.head.eyeYaw = 50.0f;
    s.head.teeth = true;
    // Designated initialisers must keep the order in which the fields are declared. The socket,
    // 0.86 high and 0.11 out, lies inside the trunk, whose belly is at 0.72 and whose half width
    // is 0.16, so the thigh grows out of the body without a gap.
    s.hindLegs = {.socketX = 0.11f,
                  .socketY = 0.86f,
                  .socketZ = 0.02f,
                  .kneeY = 0.52f,
                  .kneeZ = 0.14f,
                  .ankleX = 0.12f,
                  .ankleY = 0.10f,
                  .ankleZ = -0.10f,
                  .radiusTop = 0.12f,
                  .radiusKnee = 0.055f,
                  .radiusAnkle = 0.035f,
                  .footLength = 0.17f,
                  .footHalfWidth = 0.045f,
                  .footHeight = 0.05f,
                  .claws = 3,
                  .grounded = true};
    // `grounded` is off and the ankle stays at 0.70: these are arms, which matches `biped` in the
    // gait below. The two flags agree in each species, so change them together.
    s.frontLegs = {.socketX = 0.11f,
                   .socketY = 0.94f,
                   .socketZ = 0.40f,
                   .kneeY = 0.80f,
                   .kneeZ = 0.37f,
                   .ankleX = 0.12f,
                   .ankleY = 0.70f,
                   .ankleZ = 0.48f,
                   .radiusTop = 0.04f,
                   .radiusKnee = 0.028f,
                   .radiusAnkle = 0.022f,
                   .footLength = 0.07f,
                   .footHalfWidth = 0.025f,
                   .footHeight = 0.02f,
                   .claws = 3,
                   .grounded = false};
    // The sickle claw on the second toe.
    s.ornaments.push_back(Spike(false, true, Joint::HindShinRight, {0.15f, 0.06f, -0.02f}, {0.1f, 0.9f, 0.45f}, 0.09f,
                                {0.018f, 0.025f}, -0.6f, s.colours.claw));
    // One row along the middle of the back, at angle 0, so it is not mirrored. Its spikes are
    // longest inside the row, 0.07, and fall to 0.04 at the ends.
    s.rows.push_back({.from = 5.2f,
                      .to = 7.0f,
                      .count = 6,
                      .angle = 0.0f,
                      .mirrored = false,
                      .lengthPeak = 0.07f,
                      .lengthEnds = 0.04f,
                      .radiusAcross = 0.012f,
                      .radiusAlong = 0.025f,
                      .lean = 0.6f,
                      .colour = Rgb(1.00f, 0.45f, 0.18f)});
    s.stripes = {7, 1.0f, 5.5f};
    // The run takes 0.6 of the walk's period, 0.42 against 0.7, and swings the legs further. The
    // other species keep about the same ratio, so scale both periods together.
    s.gait = {.biped = true, .walkPeriod = 0.7f, .runPeriod = 0.42f, .walkSwing = 26.0f, .runSwing = 40.0f};
    return s;
}

// The biggest theropod: tall, with a massive neck and a deep, broad, boxy skull whose short snout
// keeps most of the skull's width to the front.
SpeciesDesc Tyrannosaur() {
    SpeciesDesc s;
    s.id = "tyrannosaur";
    s.displayName = "Tyrannosaur";
    s.colours.skin = Rgb(0.74f, 0.27f, 0.16f);
    s.colours.back = Rgb(0.50f, 0.16f, 0.10f);
    s.colours.belly = Rgb(1.00f, 0.70f, 0.36f);
    s.colours.stripe = Rgb(0.96f, 0.52f, 0.16f);
    s.colours.iris = Rgb(1.00f, 0.82f, 0.18f);
    s.sweep = {
        Round(-3.20f, 1.78f, 0.04f),
        Round(-2.45f, 1.94f, 0.17f),
        Round(-1.65f, 2.06f, 0.30f),
        Key(-0.82f, 2.12f, 0.42f, 0.42f, 0.44f),
        Key(0.00f, 2.14f, 0.54f, 0.50f, 0.60f, Joint::Hips),
        Key(0.75f, 2.24f, 0.56f, 0.52f, 0.72f, Joint::Spine),
        Key(1.30f, 2.52f, 0.44f, 0.42f, 0.48f, Joint::Neck),
        Key(1.55f, 2.76f, 0.38f, 0.38f, 0.40f),
    };
    // The front section keeps 0.27 of the widest 0.42 half width, about 64 percent, where the
    // Raptor's keeps 43.
    s.head.upper = {Section(-0.24f, 0.12f, 0.38f, 0.34f, 0.22f), Section(0.08f, 0.12f, 0.42f, 0.36f, 0.22f),
                    Section(0.40f, 0.04f, 0.37f, 0.31f, 0.18f), Section(0.66f, -0.02f, 0.31f, 0.26f, 0.15f),
                    Section(0.82f, -0.04f, 0.27f, 0.20f, 0.12f)};
    s.head.jawPivot = {-0.16f, -0.04f};
    // The jaw starts at the hinge, without the Raptor's heel behind it, and hangs below the skull:
    // the middle section's underside is at -0.04 - 0.04 - 0.17 = -0.25, while the skull there ends
    // near -0.12, so the jaw shows even when shut.
    s.head.jaw = {Section(0.0f, 0.0f, 0.36f, 0.08f, 0.20f), Section(0.42f, -0.04f, 0.32f, 0.07f, 0.17f),
                  Section(0.80f, -0.02f, 0.24f, 0.05f, 0.10f)};
    s.head.eyeForward = 0.10f;
    s.head.eyeAngle = 42.0f;
    s.head.eyeRadius = 0.15f;
    s.head.eyeYaw = 38.0f;
    s.head.teeth = true;
    s.hindLegs = {.socketX = 0.42f,
                  .socketY = 1.96f,
                  .socketZ = 0.0f,
                  .kneeY = 1.26f,
                  .kneeZ = 0.32f,
                  .ankleX = 0.40f,
                  .ankleY = 0.24f,
                  .ankleZ = -0.24f,
                  .radiusTop = 0.38f,
                  .radiusKnee = 0.20f,
                  .radiusAnkle = 0.14f,
                  .footLength = 0.58f,
                  .footHalfWidth = 0.17f,
                  .footHeight = 0.13f,
                  .claws = 3,
                  .grounded = true};
    s.frontLegs = {.socketX = 0.40f,
                   .socketY = 2.00f,
                   .socketZ = 0.95f,
                   .kneeY = 1.82f,
                   .kneeZ = 1.02f,
                   .ankleX = 0.42f,
                   .ankleY = 1.74f,
                   .ankleZ = 1.16f,
                   .radiusTop = 0.08f,
                   .radiusKnee = 0.06f,
                   .radiusAnkle = 0.045f,
                   .footLength = 0.10f,
                   .footHalfWidth = 0.035f,
                   .footHeight = 0.03f,
                   .claws = 2,
                   .grounded = false};
    s.stripes = {8, 1.2f, 6.0f};
    s.gait = {.biped = true, .walkPeriod = 1.1f, .runPeriod = 0.66f, .walkSwing = 22.0f, .runSwing = 32.0f};
    return s;
}

SpeciesDesc Triceratops() {
    SpeciesDesc s;
    s.id = "triceratops";
    s.displayName = "Triceratops";
    s.colours.skin = Rgb(0.26f, 0.52f, 0.92f);
    s.colours.back = Rgb(0.16f, 0.32f, 0.74f);
    s.colours.belly = Rgb(0.82f, 0.90f, 1.00f);
    s.colours.iris = Rgb(0.95f, 0.60f, 0.12f);
    s.sweep = {
        Round(-2.00f, 0.95f, 0.03f),
        Round(-1.50f, 1.05f, 0.10f),
        Round(-1.00f, 1.15f, 0.18f),
        Key(-0.50f, 1.25f, 0.30f, 0.30f, 0.35f),
        Key(0.00f, 1.30f, 0.50f, 0.45f, 0.55f, Joint::Hips),
        Key(0.80f, 1.30f, 0.55f, 0.50f, 0.60f, Joint::Spine),
        Key(1.50f, 1.12f, 0.38f, 0.35f, 0.40f, Joint::Neck),
        Round(1.82f, 1.02f, 0.28f),
    };
    // Each section's centre lies lower than the one before, from 0.05 down to -0.28, so the snout
    // bends down into a beak.
    s.head.upper = {Section(-0.20f, 0.05f, 0.28f, 0.25f, 0.18f), Section(0.20f, 0.00f, 0.28f, 0.22f, 0.18f),
                    Section(0.55f, -0.10f, 0.20f, 0.18f, 0.13f), Section(0.85f, -0.20f, 0.12f, 0.12f, 0.08f),
                    Section(1.00f, -0.28f, 0.06f, 0.07f, 0.05f)};
    // The hinge sits high, at 0.10, so the jaw's middle section spans -0.07 to 0.09 in head space,
    // well inside a skull whose underside there is near -0.19.
    s.head.jawPivot = {-0.15f, 0.10f};
    // Reaches up inside the beak all along, so no mouth line shows while it is shut.
    s.head.jaw = {Section(0.0f, 0.0f, 0.22f, 0.09f, 0.10f), Section(0.45f, -0.09f, 0.16f, 0.08f, 0.08f),
                  Section(0.80f, -0.15f, 0.07f, 0.07f, 0.05f)};
    s.head.eyeForward = 0.18f;
    s.head.eyeAngle = 48.0f;
    s.head.eyeRadius = 0.12f;
    s.head.eyeYaw = 55.0f;
    s.hindLegs = {.socketX = 0.38f,
                  .socketY = 1.15f,
                  .socketZ = 0.0f,
                  .kneeY = 0.65f,
                  .kneeZ = 0.12f,
                  .ankleX = 0.40f,
                  .ankleY = 0.10f,
                  .ankleZ = -0.04f,
                  .radiusTop = 0.24f,
                  .radiusKnee = 0.14f,
                  .radiusAnkle = 0.12f,
                  .footLength = 0.25f,
                  .footHalfWidth = 0.13f,
                  .footHeight = 0.10f,
                  .claws = 3,
                  .grounded = true};
    // All four feet bear weight here. The fore socket is 0.15 lower than the hind one, as the
    // trunk drops towards the front, while the ankles are level at 0.10.
    s.frontLegs = {.socketX = 0.42f,
                   .socketY = 1.00f,
                   .socketZ = 1.05f,
                   .kneeY = 0.55f,
                   .kneeZ = 1.00f,
                   .ankleX = 0.45f,
                   .ankleY = 0.10f,
                   .ankleZ = 1.10f,
                   .radiusTop = 0.20f,
                   .radiusKnee = 0.12f,
                   .radiusAnkle = 0.11f,
                   .footLength = 0.20f,
                   .footHalfWidth = 0.11f,
                   .footHeight = 0.09f,
                   .claws = 3,
                   .grounded = true};
    Ornament frill;
    frill.kind = OrnamentKind::Paddle;
    frill.onHead = true;
    // The base lies inside the back of the skull, whose top there is near 0.30, so the fan's inner
    // edge is hidden.
    frill.base = {0.0f, 0.16f, -0.14f};
    frill.direction = {0.0f, 0.90f, -0.44f};
    frill.length = 0.86f;
    // For a paddle these are the reach to each side and half the thickness, not the radii of a
    // round base.
    frill.baseRadii = {0.64f, 0.05f};
    frill.colour = Rgb(1.00f, 0.55f, 0.14f);
    frill.rimColour = Rgb(0.55f, 0.12f, 0.10f);
    s.ornaments.push_back(frill);
    const glm::vec3 horn = Rgb(0.93f, 0.89f, 0.78f);
    // The brow horn is given for the +x side and mirrored. A bend of 0.12 lifts the tip by 0.12 ×
    // 0.62, about 0.07, off the straight line.
    s.ornaments.push_back(Spike(true, true, Joint::Head, {0.14f, 0.20f, 0.22f}, {0.18f, 0.55f, 0.82f}, 0.62f,
                                {0.07f, 0.07f}, 0.12f, horn));
    // The nose horn stands at x = 0, where a mirrored copy would fall on top of it.
    s.ornaments.push_back(Spike(true, false, Joint::Head, {0.0f, -0.02f, 0.78f}, {0.0f, 0.85f, 0.5f}, 0.24f,
                                {0.055f, 0.07f}, 0.0f, horn));
    // The frill leans back over the neck, so raising the head swings it down towards the
    // shoulders. Check `headRaise` again when the frill grows or leans further.
    s.gait = {.biped = false,
              .headRaise = 0.3f,
              .walkPeriod = 1.1f,
              .runPeriod = 0.65f,
              .walkSwing = 20.0f,
              .runSwing = 30.0f};
    return s;
}

SpeciesDesc Stegosaur() {
    SpeciesDesc s;
    s.id = "stegosaur";
    s.displayName = "Stegosaur";
    s.colours.skin = Rgb(0.34f, 0.76f, 0.30f);
    s.colours.back = Rgb(0.18f, 0.54f, 0.24f);
    s.colours.belly = Rgb(0.92f, 0.94f, 0.62f);
    s.colours.stripe = Rgb(0.12f, 0.42f, 0.18f);
    s.colours.iris = Rgb(1.00f, 0.70f, 0.15f);
    // The back peaks at the hips, at 1.48 + 0.46 = 1.94, and the line drops to 0.74 at the neck's
    // end, so the arch brings the head near the ground. The large `bottom` values take the belly
    // down to 0.72.
    s.sweep = {
        Round(-2.20f, 0.86f, 0.03f),
        Round(-1.65f, 1.04f, 0.11f),
        Key(-1.10f, 1.24f, 0.24f, 0.23f, 0.26f),
        Key(-0.55f, 1.40f, 0.40f, 0.36f, 0.48f),
        Key(0.00f, 1.48f, 0.56f, 0.46f, 0.76f, Joint::Hips),
        Key(0.70f, 1.30f, 0.54f, 0.42f, 0.72f, Joint::Spine),
        Key(1.25f, 0.92f, 0.26f, 0.25f, 0.30f, Joint::Neck),
        Round(1.55f, 0.74f, 0.16f),
    };
    s.head.upper = {Section(-0.07f, 0.0f, 0.14f, 0.14f, 0.09f), Section(0.14f, -0.02f, 0.14f, 0.13f, 0.08f),
                    Section(0.36f, -0.06f, 0.09f, 0.085f, 0.055f), Section(0.52f, -0.09f, 0.05f, 0.055f, 0.04f)};
    s.head.jawPivot = {-0.07f, 0.0f};
    s.head.jaw = {Section(-0.04f, 0.0f, 0.11f, 0.05f, 0.05f), Section(0.24f, -0.02f, 0.075f, 0.045f, 0.04f),
                  Section(0.44f, -0.04f, 0.035f, 0.035f, 0.02f)};
    s.head.eyeForward = 0.07f;
    s.head.eyeAngle = 52.0f;
    s.head.eyeRadius = 0.058f;
    s.head.eyeYaw = 60.0f;
    // Short, thick legs under a deep belly; the hind legs longer than the fore legs.
    s.hindLegs = {.socketX = 0.40f,
                  .socketY = 1.20f,
                  .socketZ = 0.0f,
                  .kneeY = 0.66f,
                  .kneeZ = 0.14f,
                  .ankleX = 0.42f,
                  .ankleY = 0.10f,
                  .ankleZ = -0.04f,
                  .radiusTop = 0.30f,
                  .radiusKnee = 0.19f,
                  .radiusAnkle = 0.15f,
                  .footLength = 0.26f,
                  .footHalfWidth = 0.16f,
                  .footHeight = 0.10f,
                  .claws = 3,
                  .grounded = true};
    // The fore socket is 0.34 below the hind one, following the arched back. It is still inside
    // the trunk, whose underside at z = 0.95 is near 0.60.
    s.frontLegs = {.socketX = 0.36f,
                   .socketY = 0.86f,
                   .socketZ = 0.95f,
                   .kneeY = 0.46f,
                   .kneeZ = 1.00f,
                   .ankleX = 0.38f,
                   .ankleY = 0.08f,
                   .ankleZ = 1.00f,
                   .radiusTop = 0.22f,
                   .radiusKnee = 0.14f,
                   .radiusAnkle = 0.12f,
                   .footLength = 0.18f,
                   .footHalfWidth = 0.12f,
                   .footHeight = 0.08f,
                   .claws = 3,
                   .grounded = true};
    // Two rows, 10 degrees to either side of the middle, staggered so that the plates alternate
    // instead of standing in pairs. A plate is a very flat cone, 0.03 across and 0.26 along the
    // body, and `youngScale` leaves the tallest, 0.62, at about 0.40 in the young.
    s.rows.push_back({.from = 1.4f,
                      .to = 6.4f,
                      .count = 8,
                      .angle = 10.0f,
                      .mirrored = true,
                      .staggered = true,
                      .lengthPeak = 0.62f,
                      .lengthEnds = 0.20f,
                      .radiusAcross = 0.03f,
                      .radiusAlong = 0.26f,
                      .lean = 0.05f,
                      // Young plates stay broad enough to read as plates, not a row of spikes.
                      .youngScale = 0.65f,
                      .colour = Rgb(1.00f, 0.36f, 0.16f)});
    const glm::vec3 bone = Rgb(0.90f, 0.86f, 0.74f);
    // The tail spikes are in model space and start inside the tail: at z = -2.00 the sweep's
    // centre is about 0.92 high with a radius near 0.06. Moving the tail's keys means moving these
    // bases too.
    s.ornaments.push_back(Spike(false, true, Joint::Tail4, {0.04f, 0.92f, -2.00f}, {0.6f, 0.6f, -0.5f}, 0.45f,
                                {0.04f, 0.04f}, 0.0f, bone));
    s.ornaments.push_back(Spike(false, true, Joint::Tail3, {0.06f, 1.02f, -1.78f}, {0.7f, 0.5f, -0.2f}, 0.40f,
                                {0.04f, 0.04f}, 0.0f, bone));
    s.stripes = {6, 1.5f, 6.0f};
    // The tail attack goes with the spikes above; the Ankylosaur, with its club, is the only other
    // species here that sets it.
    s.gait = {.biped = false,
              .attack = AttackStyle::Tail,
              .walkPeriod = 1.2f,
              .runPeriod = 0.7f,
              .walkSwing = 18.0f,
              .runSwing = 28.0f};
    return s;
}

SpeciesDesc Parasaur() {
    SpeciesDesc s;
    s.id = "parasaur";
    s.displayName = "Parasaur";
    s.colours.skin = Rgb(0.98f, 0.76f, 0.22f);
    s.colours.back = Rgb(0.86f, 0.52f, 0.12f);
    s.colours.belly = Rgb(1.00f, 0.94f, 0.72f);
    s.colours.stripe = Rgb(0.66f, 0.34f, 0.10f);
    s.colours.iris = Rgb(0.30f, 0.70f, 0.25f);
    s.sweep = {
        Round(-2.00f, 1.30f, 0.03f),
        Round(-1.50f, 1.40f, 0.10f),
        Round(-1.00f, 1.50f, 0.20f),
        Key(-0.50f, 1.58f, 0.30f, 0.30f, 0.33f),
        Key(0.00f, 1.60f, 0.38f, 0.38f, 0.45f, Joint::Hips),
        Key(0.60f, 1.62f, 0.36f, 0.35f, 0.45f, Joint::Spine),
        Round(1.00f, 1.95f, 0.20f, Joint::Neck),
        Round(1.14f, 2.28f, 0.14f),
    };
    // The last section is wider than the one before, 0.11 against 0.10, while its height shrinks,
    // which makes a broad, flat bill. The jaw widens at its tip in the same way, so keep the two
    // in step.
    s.head.upper = {Section(-0.08f, 0.02f, 0.14f, 0.14f, 0.09f), Section(0.12f, 0.0f, 0.13f, 0.12f, 0.07f),
                    Section(0.32f, -0.06f, 0.10f, 0.07f, 0.045f), Section(0.50f, -0.10f, 0.11f, 0.05f, 0.035f)};
    s.head.jawPivot = {-0.07f, 0.02f};
    s.head.jaw = {Section(0.0f, 0.0f, 0.11f, 0.03f, 0.05f), Section(0.25f, -0.02f, 0.09f, 0.02f, 0.04f),
                  Section(0.45f, -0.02f, 0.10f, 0.02f, 0.02f)};
    s.head.eyeForward = 0.04f;
    s.head.eyeAngle = 50.0f;
    s.head.eyeRadius = 0.055f;
    s.head.eyeYaw = 55.0f;
    s.hindLegs = {.socketX = 0.30f,
                  .socketY = 1.50f,
                  .socketZ = 0.0f,
                  .kneeY = 0.98f,
                  .kneeZ = 0.22f,
                  .ankleX = 0.30f,
                  .ankleY = 0.15f,
                  .ankleZ = -0.18f,
                  .radiusTop = 0.22f,
                  .radiusKnee = 0.12f,
                  .radiusAnkle = 0.09f,
                  .footLength = 0.35f,
                  .footHalfWidth = 0.10f,
                  .footHeight = 0.08f,
                  .claws = 3,
                  .grounded = true};
    s.frontLegs = {.socketX = 0.25f,
                   .socketY = 1.55f,
                   .socketZ = 0.70f,
                   .kneeY = 1.15f,
                   .kneeZ = 0.65f,
                   .ankleX = 0.28f,
                   .ankleY = 0.85f,
                   .ankleZ = 0.85f,
                   .radiusTop = 0.08f,
                   .radiusKnee = 0.06f,
                   .radiusAnkle = 0.05f,
                   .footLength = 0.12f,
                   .footHalfWidth = 0.05f,
                   .footHeight = 0.03f,
                   .claws = 3,
                   .grounded = false};
    Ornament crest;
    crest.kind = OrnamentKind::Tube;
    crest.onHead = true;
    // The first point is inside the skull, so the tube seems to grow out of it. From there it runs
    // up and back to 0.80 behind the head's origin.
    crest.path = {{0.0f, 0.08f, 0.02f}, {0.0f, 0.24f, -0.18f}, {0.0f, 0.34f, -0.48f}, {0.0f, 0.38f, -0.80f}};
    // One radius per path point, four of each; AddTube adds nothing when the counts differ. The
    // tube narrows towards the rear.
    crest.radii = {0.07f, 0.07f, 0.06f, 0.045f};
    crest.colour = Rgb(0.92f, 0.16f, 0.14f);
    s.ornaments.push_back(crest);
    s.stripes = {6, 1.0f, 6.0f};
    // The crest's end lies far behind the head, so raising the head lowers it towards the neck;
    // `headRaise` is 0.3, as for the Triceratops.
    s.gait = {.biped = true,
              .headRaise = 0.3f,
              .walkPeriod = 0.95f,
              .runPeriod = 0.58f,
              .walkSwing = 22.0f,
              .runSwing = 34.0f};
    return s;
}

SpeciesDesc Brachiosaur() {
    SpeciesDesc s;
    s.id = "brachiosaur";
    s.displayName = "Brachiosaur";
    s.colours.skin = Rgb(0.16f, 0.64f, 0.74f);
    s.colours.back = Rgb(0.10f, 0.42f, 0.62f);
    s.colours.belly = Rgb(0.80f, 0.95f, 0.92f);
    s.colours.iris = Rgb(0.60f, 0.40f, 0.15f);
    s.colours.stripe = Rgb(0.62f, 0.88f, 0.90f);
    // The one sweep with nine keys: two more follow the Neck key, without a joint, as the neck
    // climbs from 3.30 to 4.60. The line already rises from the hips to the spine, which puts the
    // shoulders above the hips.
    s.sweep = {
        Round(-3.10f, 1.45f, 0.04f),
        Round(-2.35f, 1.72f, 0.13f),
        Key(-1.55f, 1.96f, 0.26f, 0.26f, 0.28f),
        Key(-0.75f, 2.18f, 0.44f, 0.44f, 0.50f),
        Key(0.00f, 2.32f, 0.64f, 0.56f, 0.80f, Joint::Hips),
        Key(0.90f, 2.62f, 0.70f, 0.62f, 0.92f, Joint::Spine),
        Round(1.50f, 3.30f, 0.32f, Joint::Neck),
        Round(1.72f, 4.00f, 0.22f),
        Round(1.88f, 4.60f, 0.17f),
    };
    // A real head on the long neck: a deep cranium, a long blunt muzzle, the crest above the eyes.
    s.head.upper = {Section(-0.14f, 0.06f, 0.19f, 0.20f, 0.13f), Section(0.10f, 0.06f, 0.19f, 0.19f, 0.11f),
                    Section(0.36f, -0.03f, 0.14f, 0.12f, 0.08f), Section(0.60f, -0.07f, 0.11f, 0.09f, 0.06f)};
    s.head.jawPivot = {-0.09f, 0.0f};
    s.head.jaw = {Section(-0.06f, 0.0f, 0.15f, 0.06f, 0.06f), Section(0.26f, -0.02f, 0.12f, 0.06f, 0.05f),
                  Section(0.52f, -0.03f, 0.09f, 0.05f, 0.035f)};
    s.head.eyeForward = 0.04f;
    s.head.eyeAngle = 52.0f;
    s.head.eyeRadius = 0.085f;
    s.head.eyeYaw = 55.0f;
    // Columns, not stilts: thick straight legs on round, broad feet.
    s.hindLegs = {.socketX = 0.46f,
                  .socketY = 2.10f,
                  .socketZ = 0.0f,
                  .kneeY = 1.08f,
                  .kneeZ = 0.05f,
                  .ankleX = 0.46f,
                  .ankleY = 0.14f,
                  .ankleZ = 0.0f,
                  .radiusTop = 0.42f,
                  .radiusKnee = 0.32f,
                  .radiusAnkle = 0.28f,
                  .footLength = 0.26f,
                  .footHalfWidth = 0.30f,
                  .footHeight = 0.14f,
                  .claws = 3,
                  .grounded = true};
    // The fore sockets are 0.26 above the hind ones, following the rising back, while the ankles
    // are level at 0.14. Knee and ankle lie almost straight below the socket, as a bend would
    // spoil the look of a column.
    s.frontLegs = {.socketX = 0.50f,
                   .socketY = 2.36f,
                   .socketZ = 1.00f,
                   .kneeY = 1.26f,
                   .kneeZ = 1.04f,
                   .ankleX = 0.50f,
                   .ankleY = 0.14f,
                   .ankleZ = 1.04f,
                   .radiusTop = 0.38f,
                   .radiusKnee = 0.30f,
                   .radiusAnkle = 0.27f,
                   .footLength = 0.24f,
                   .footHalfWidth = 0.28f,
                   .footHeight = 0.14f,
                   .claws = 2,
                   .grounded = true};
    Ornament arch;
    arch.kind = OrnamentKind::Blob;
    arch.onHead = true;
    // The centre is about level with the top of the skull, so the lower half of the ellipsoid is
    // buried and the rest stands up to 0.13 above it.
    arch.base = {0.0f, 0.22f, 0.16f};
    arch.direction = {0.0f, 0.0f, 1.0f};
    arch.length = 0.36f;
    arch.baseRadii = {0.12f, 0.13f};
    // Copies the back colour as it is now, so this must come after the colours are set.
    arch.colour = s.colours.back;
    s.ornaments.push_back(arch);
    s.spots = {.perRing = 2, .from = 1.5f, .to = 6.6f};
    s.gait = {.biped = false, .walkPeriod = 1.5f, .runPeriod = 0.9f, .walkSwing = 16.0f, .runSwing = 24.0f};
    return s;
}

SpeciesDesc Ankylosaur() {
    SpeciesDesc s;
    s.id = "ankylosaur";
    s.displayName = "Ankylosaur";
    s.colours.skin = Rgb(0.96f, 0.56f, 0.22f);
    s.colours.back = Rgb(0.80f, 0.40f, 0.14f);
    s.colours.belly = Rgb(1.00f, 0.86f, 0.62f);
    s.colours.iris = Rgb(0.95f, 0.80f, 0.20f);
    // No key is round: at the hips the body is 1.68 wide but only 0.60 high, and even the tail
    // stays wider than it is high.
    s.sweep = {
        Key(-1.90f, 0.52f, 0.06f, 0.05f, 0.05f),
        Key(-1.40f, 0.58f, 0.11f, 0.08f, 0.08f),
        Key(-0.95f, 0.66f, 0.22f, 0.13f, 0.13f),
        Key(-0.50f, 0.76f, 0.50f, 0.22f, 0.22f),
        Key(0.00f, 0.84f, 0.84f, 0.30f, 0.30f, Joint::Hips),
        Key(0.70f, 0.82f, 0.82f, 0.28f, 0.30f, Joint::Spine),
        Key(1.15f, 0.70f, 0.40f, 0.20f, 0.22f, Joint::Neck),
        Key(1.32f, 0.64f, 0.28f, 0.18f, 0.18f),
    };
    // Broad and flat, wider than the neck, armoured on top.
    s.head.upper = {Section(-0.10f, 0.02f, 0.30f, 0.15f, 0.10f), Section(0.12f, 0.0f, 0.31f, 0.14f, 0.10f),
                    Section(0.32f, -0.05f, 0.22f, 0.10f, 0.07f), Section(0.46f, -0.08f, 0.14f, 0.07f, 0.05f)};
    s.head.jawPivot = {-0.08f, 0.05f};
    s.head.jaw = {Section(0.0f, 0.0f, 0.24f, 0.06f, 0.06f), Section(0.22f, -0.02f, 0.18f, 0.05f, 0.05f),
                  Section(0.38f, -0.03f, 0.11f, 0.04f, 0.03f)};
    s.head.eyeForward = 0.10f;
    s.head.eyeAngle = 55.0f;
    s.head.eyeRadius = 0.058f;
    s.head.eyeYaw = 60.0f;
    // The ankles stand further out than the sockets, 0.56 against 0.50, which gives a wide stance
    // under the broad body.
    s.hindLegs = {.socketX = 0.50f,
                  .socketY = 0.70f,
                  .socketZ = 0.0f,
                  .kneeY = 0.38f,
                  .kneeZ = 0.10f,
                  .ankleX = 0.56f,
                  .ankleY = 0.08f,
                  .ankleZ = -0.02f,
                  .radiusTop = 0.18f,
                  .radiusKnee = 0.11f,
                  .radiusAnkle = 0.09f,
                  .footLength = 0.18f,
                  .footHalfWidth = 0.10f,
                  .footHeight = 0.07f,
                  .claws = 3,
                  .grounded = true};
    s.frontLegs = {.socketX = 0.50f,
                   .socketY = 0.62f,
                   .socketZ = 0.78f,
                   .kneeY = 0.34f,
                   .kneeZ = 0.80f,
                   .ankleX = 0.56f,
                   .ankleY = 0.07f,
                   .ankleZ = 0.84f,
                   .radiusTop = 0.15f,
                   .radiusKnee = 0.10f,
                   .radiusAnkle = 0.08f,
                   .footLength = 0.15f,
                   .footHalfWidth = 0.09f,
                   .footHeight = 0.06f,
                   .claws = 3,
                   .grounded = true};
    const glm::vec3 armour = Rgb(0.42f, 0.24f, 0.14f);
    const glm::vec3 bone = Rgb(0.95f, 0.90f, 0.76f);
    // Broad, low scutes in staggered rows over the back: short cones with a wide base read as
    // flat plates of armour. The young keep theirs large enough to see.
    for (float angle : {0.0f, 28.0f, 56.0f}) {
        // Angles count from the middle of the back down the side. The row at 0 must not be
        // mirrored, or each scute would have a twin in the same place; those at 28 and 56 need
        // their copy on the other side. The flank spikes further on, at 92, point out just below
        // level.
        s.rows.push_back({.from = 2.4f,
                          .to = 6.4f,
                          .count = 7,
                          .angle = angle,
                          .mirrored = angle > 0.0f,
                          .staggered = true,
                          .lengthPeak = 0.09f,
                          .lengthEnds = 0.06f,
                          .radiusAcross = 0.13f,
                          .radiusAlong = 0.13f,
                          .lean = 0.1f,
                          .youngScale = 0.7f,
                          .colour = armour});
    }
    // Spikes along the flanks, pointing out sideways.
    s.rows.push_back({.from = 2.2f,
                      .to = 6.3f,
                      .count = 7,
                      .angle = 92.0f,
                      .mirrored = true,
                      .lengthPeak = 0.18f,
                      .lengthEnds = 0.10f,
                      .radiusAcross = 0.06f,
                      .radiusAlong = 0.07f,
                      .lean = 0.5f,
                      .youngScale = 0.6f,
                      .colour = bone});
    // The two-lobed club at the tail's end.
    Ornament club;
    club.kind = OrnamentKind::Blob;
    club.joint = Joint::Tail4;
    club.mirrored = true;
    // In y and z this is the sweep's last key, so the club ends the tail. Each lobe is 0.17 off
    // the middle with a radius of 0.22, so it reaches about 0.05 past the middle and the two merge
    // into one mass.
    club.base = {0.17f, 0.52f, -1.90f};
    club.direction = {0.25f, 0.0f, 1.0f};
    club.length = 0.46f;
    club.baseRadii = {0.22f, 0.16f};
    club.colour = armour;
    s.ornaments.push_back(club);
    // Horns at the back corners of the skull and on the cheeks.
    s.ornaments.push_back(Spike(true, true, Joint::Head, {0.27f, 0.09f, -0.06f}, {0.85f, 0.25f, -0.35f}, 0.16f,
                                {0.06f, 0.06f}, 0.0f, bone));
    s.ornaments.push_back(
        Spike(true, true, Joint::Head, {0.27f, -0.04f, 0.10f}, {0.8f, -0.4f, 0.1f}, 0.14f, {0.05f, 0.05f}, 0.0f, bone));
    // The wide armoured body and the horns on the skull's corners leave the head little room to
    // turn or rear.
    s.gait = {.biped = false,
              .attack = AttackStyle::Tail,
              .headRaise = 0.6f,
              .walkPeriod = 1.0f,
              .runPeriod = 0.6f,
              .walkSwing = 18.0f,
              .runSwing = 28.0f};
    return s;
}

} // namespace

const std::vector<SpeciesDesc>& AllSpecies() {
    // Built on the first call, just once even with several threads, and kept until the program
    // ends. A new species must be added to this list to be found, and callers see the species in
    // this order.
    static const std::vector<SpeciesDesc> species = {Raptor(),   Tyrannosaur(), Triceratops(), Stegosaur(),
                                                     Parasaur(), Brachiosaur(), Ankylosaur()};
    return species;
}

// Compares ids exactly, including case, and returns null when none matches, so callers must check.
// The pointer leads into the static list: it stays valid and must not be freed.
const SpeciesDesc* FindSpecies(std::string_view id) {
    for (const SpeciesDesc& species : AllSpecies()) {
        if (species.id == id) {
            return &species;
        }
    }
    return nullptr;
}

} // namespace dino::models
