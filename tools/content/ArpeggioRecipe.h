#pragma once
// An arpeggio recipe: the arpeggiator's settings by their names ("mode = Up", "clock = 1/16",
// "gate_time = 0.4") and its step lanes, one number per step:
//
//   steps = 8
//   transpose = 0 7 12 r 0 7 12 7     # semitones; "r" rests
//   accents   = x . . x . . x .       # "x" on, "." off
//   ties      = . . . . . . . .
//   octave    = 0 0 0 0 1 1 0 0
//   order     = 0 0 0 0 0 0 0 0       # 0 plays every held key, n the n-th
//
// The same pattern goes into an ".arp" file and, by name, into the sounds that use it.
#include <string>
#include <utility>
#include <vector>

#include "tools/content/RecipeText.h"

class CEngine;
class CIPolyArpeggiator;

namespace morv::content {

class ParameterNames;
class ValueResolver;

struct ArpeggioPattern {
    std::string name;
    // Settings as (arpeggiator id of the edited timbre, value).
    std::vector<std::pair<int, float>> settings;
    int steps = 8;
    std::vector<float> ties, accents, transpose, order, octave;
};

// Settings given as texts are looked up on timbre A of `engine`.
ArpeggioPattern readArpeggioRecipe(const std::string& name, const std::vector<RecipeLine>& lines,
                                   const ParameterNames& names, ValueResolver& values, CEngine& engine);

// Puts the pattern into timbre `timbre` of `engine`: its settings through the engine, its
// lanes into the timbre's arpeggiator.
void applyArpeggio(const ArpeggioPattern& pattern, CEngine& engine, int timbre);

}  // namespace morv::content
