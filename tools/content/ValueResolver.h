#pragma once
// Turns the value of a recipe line into the float a parameter takes. A number is taken as it
// stands; any other text is looked up among the texts the parameter shows for its values
// ("SQUARE", "24dB LP II", "MIXER", "ADSR 2", "1/16", "+0 dB"), so recipes read like the
// editor and stay right when a menu's numbering changes. "on" and "off" stand for 1 and 0
// where the parameter has no text of that name.
//
// Texts are looked up on the sound being built: what a value shows can depend on other
// settings (an LFO's rate reads as a note length once the LFO follows the tempo), so a recipe
// names such a value after setting what it depends on.
#include <map>
#include <string>
#include <utility>

#include "tools/content/ParameterNames.h"
#include "tools/content/RecipeText.h"

class CEngine;

namespace morv::content {

class ValueResolver {
  public:
    // The value of `line` for `address` in timbre `timbre` of `engine`. Looking a text up
    // tries values on that parameter: the caller sets the one returned. A text that no value
    // shows is an error of the line.
    float resolve(CEngine& engine, int timbre, const ParameterAddress& address, const RecipeLine& line);

  private:
    bool shows(CEngine& engine, int timbre, const ParameterAddress& address, float value,
               const std::string& text);

    // The value last found for an id and text; checked again before it is used.
    std::map<std::pair<int, std::string>, float> m_found;
};

}  // namespace morv::content
