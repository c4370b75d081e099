#pragma once
// The readable names that recipes give the parameters of one timbre ("osc1.wave",
// "filter1.cutoff", "adsr2.attack", "mx23.source", "fx.reverb.room_size", "arp.mode"), and
// the parameter ids they stand for.
//
// Names come from the synth's own label tables wherever a label exists: the label of an id,
// made lowercase with "_" between words, below the name of its module ("FM IDX" of oscillator
// 2 is "osc2.fm_idx"; "ADSR 1 Attack" of ADSR 1 is "adsr1.attack"). Ids without a label, or
// whose label a module uses twice, are named here. Effect and arpeggiator names come wholly
// from the labels of those modules.
#include <map>
#include <string>
#include <vector>

class CEngine;

namespace morv::content {

struct ParameterAddress {
    enum class Kind { Synth, Arpeggiator, Effect };
    Kind kind = Kind::Synth;
    // The id as the edited timbre's modules take it: a synth index (module 0), an
    // arpeggiator id (module 0, sub 13) or an effect id (module 6, the edited effect host).
    int editedId = 0;

    // The id that addresses timbre `timbre` (0 = A, 1 = B) of the current sound.
    int timbreId(int timbre) const;
};

class ParameterNames {
  public:
    // Reads the labels from `engine` (any engine: labels do not depend on the sound).
    explicit ParameterNames(CEngine& engine);

    // The parameter of a name without timbre prefix; null when there is none.
    const ParameterAddress* find(const std::string& name) const;
    const std::map<std::string, ParameterAddress>& all() const { return m_names; }

    // The names that are given twice: empty unless the tables are wrong.
    const std::vector<std::string>& clashes() const { return m_clashes; }

  private:
    void add(const std::string& name, ParameterAddress address);
    void addSynth(CEngine& engine);
    void addEffects(CEngine& engine);
    void addArpeggiator(CEngine& engine);

    std::map<std::string, ParameterAddress> m_names;
    std::vector<std::string> m_clashes;
};

}  // namespace morv::content
