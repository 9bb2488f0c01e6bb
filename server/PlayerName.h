#pragma once
// The rule for a name on the board, the game's own rule enforced again: refused when empty or 128
// UTF-16 code units or longer, refused when it is not valid UTF-8; characters that hide or reorder
// text (controls, bidirectional overrides, zero-width marks) are removed before it is stored.

#include <string>
#include <string_view>
#include <variant>

namespace dino::server {

enum class NameProblem : int {
    InvalidUtf8 = 0,
    Empty = 1,
    TooLong = 2,
};

/// The name as it will be stored, or why it is refused. The length limit counts the name as sent;
/// emptiness is judged after the hidden characters are gone.
std::variant<std::string, NameProblem> CleanPlayerName(std::string_view sent);
/// One sentence for the refusal, used in the error answer.
std::string_view Describe(NameProblem problem);
/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

} // namespace dino::server
