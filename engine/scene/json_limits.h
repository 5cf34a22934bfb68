#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

/// The limits every JSON file the game reads (scenes, templates, animations, settings, tracks)
/// is held to, so that no file can crash or hang it, whatever it holds.

/// The deepest nesting of arrays and objects a file may have: well beyond any real content (a
/// character's bones reach about 20), well within what the recursive walks over a scene's
/// objects can take on any stack.
constexpr int kMaxJsonNesting = 64;

/// The largest magnitude a number in content may have: positions, sizes, speeds and times
/// all stay far below it, and every float type holds it exactly.
constexpr double kMaxContentMagnitude = 1e6;

/// Whether DOC nests no deeper than kMaxJsonNesting. Otherwise false, with ERROR giving the
/// JSON path of the outermost value that goes too deep (its first levels) and the reason.
/// Walks without recursion, so any depth is safe to check.
bool checkJsonNesting(const nlohmann::json& doc, std::string& error);

/// Reads J as a number that is finite and within kMaxContentMagnitude; false with ERROR (the
/// reason, without a path) otherwise, OUT untouched.
bool readContentNumber(const nlohmann::json& j, float& out, std::string& error);

/// Whether every number in J (a number, or an array of them at any depth) lies from LO to HI;
/// otherwise false with ERROR naming the number.
bool numbersWithin(const nlohmann::json& j, double lo, double hi, std::string& error);

/// A number as content would write it (1, 0.5, 1e+39).
std::string numberText(double v);

}  // namespace engine
