#pragma once
// The game's on-screen buttons that a key, a gamepad or the bot presses for the player: the
// attack button that is showing, and the end-run panel's open and close buttons.

namespace dino {
class Button;
class GameController;
} // namespace dino

namespace dino::app {

/// The attack button on screen (right- or left-handed layout), or null when none is showing.
Button* ActiveAttackButton(const GameController& controller);
/// Presses the attack button that is showing; false when none is.
bool PressAttack(const GameController& controller);
/// Opens the end-run panel with its own button; from an open panel, goes back to the game.
/// Does nothing where neither is on screen (the death panel, another scene).
void ToggleEndRunPanel(GameController& controller);

} // namespace dino::app
