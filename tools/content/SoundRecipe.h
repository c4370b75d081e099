#pragma once
// An instrument recipe: what a factory sound sets, starting from the synth's initial sound.
//
//   mode = layer                      # single, layer or morph: how the two timbres play
//   tempo = 118                       # the sound's tempo in BPM
//   A.osc1.wave = SQUARE              # a parameter of timbre A by its readable name
//   B.filter1.cutoff = 0.35           # ... of timbre B
//   AB.adsr1.release = 0.45           # ... of both timbres
//   A.mx23.source = ADSR 2            # matrix slot 23 of timbre A
//   A.fx.reverb.on = on               # the effect chain of timbre A
//   A.arpeggio = Rising Thirds        # a pattern of the factory arpeggios
//   A.wavetable1 = Analog/ARP 2600 saw.wav
//
// Values are numbers, or the texts the editor shows for them (see ValueResolver).
#include <map>
#include <string>
#include <vector>

#include "tools/content/ArpeggioRecipe.h"
#include "tools/content/RecipeText.h"

class CEngine;

namespace morv::content {

class ParameterNames;
class ValueResolver;

class SoundRecipe {
  public:
    SoundRecipe(const ParameterNames& names, ValueResolver& values,
                const std::map<std::string, ArpeggioPattern>& arpeggios);

    // Resets `engine` to the initial sound and applies `lines`. Throws RecipeError for a
    // name, a value or an arpeggio that does not exist.
    void build(CEngine& engine, const std::vector<RecipeLine>& lines) const;

    // Wavetable paths the last built sound names (relative to the wavetables folder).
    const std::vector<std::string>& wavetables() const { return m_wavetables; }

  private:
    void applyLine(CEngine& engine, const RecipeLine& line) const;
    void applyTimbreLine(CEngine& engine, const RecipeLine& line, int timbre, const std::string& name) const;

    const ParameterNames& m_names;
    ValueResolver& m_values;
    const std::map<std::string, ArpeggioPattern>& m_arpeggios;
    mutable std::vector<std::string> m_wavetables;
};

}  // namespace morv::content
