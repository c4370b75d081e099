// A stored value and the field it drives must agree: writing back what getValue reports may not
// change what plays. Otherwise a sound changes on its first save and reload, because a stored
// sound is nothing but these values.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CEngineMORV.h"
#include "support/PartRecords.h"

namespace {

using testsupport::sameSettings;

bool sameTarget(const CParam& a, const CParam& b) {
    return a.m_fSetting == b.m_fSetting && a.m_fValue == b.m_fValue;
}

// What one timbre slot plays: its part record and the targets of its smoothers.
struct Snapshot {
    sPart part;
    std::vector<CParam> smoothers;

    static Snapshot of(CEngineMORV& synth, int timbre) {
        Snapshot s{synth.p[synth.rrprog + timbre], {}};
        for (CEngineMORV::SmootherPair pair : CEngineMORV::kSmoothedControls)
            s.smoothers.push_back((synth.*pair)[timbre]);
        for (const CParam& c : synth.m_pMX_AMOUNT[timbre]) s.smoothers.push_back(c);
        for (CParam* c : {synth.m_pOSC808_PM2, synth.m_pWG_DETUNE, synth.m_pCROSSFADE, synth.m_pOSC808_MORPH,
                          synth.m_pAMP_OVERDRIVE, synth.m_pOSC808_PM, synth.m_pOSC808_DETUNE})
            s.smoothers.push_back(c[timbre]);
        return s;
    }

    bool operator==(const Snapshot& o) const {
        if (!sameSettings(part, o.part) || smoothers.size() != o.smoothers.size()) return false;
        for (size_t i = 0; i < smoothers.size(); ++i)
            if (!sameTarget(smoothers[i], o.smoothers[i])) return false;
        return true;
    }
};

// Every id of a new sound whose stored value, written back, changes the sound.
std::string idsThatDisagree(CEngineMORV& synth, int timbre) {
    synth.newInstrument();
    const Snapshot fresh = Snapshot::of(synth, timbre);
    std::string found;
    for (int id = 0; id < CIModule::kParamCount; ++id) {
        synth.setTimbreValue(timbre, id, synth.getTimbreValue(timbre, id));
        if (Snapshot::of(synth, timbre) == fresh) continue;
        found += std::to_string(id) + " ";
        synth.newInstrument();
    }
    return found;
}

TEST(StoredValueAgreement, EveryIdOfANewSoundWritesBackUnchanged) {
    auto synth = std::make_unique<CEngineMORV>();
    for (int timbre = 0; timbre < CEngineMORV::kTimbres; ++timbre)
        EXPECT_EQ(idsThatDisagree(*synth, timbre), "") << "timbre " << timbre;
}

// The envelope time scale of a new sound is neutral both as stored and as played.
TEST(StoredValueAgreement, NewSoundHasNeutralEnvelopeTimes) {
    auto synth = std::make_unique<CEngineMORV>();
    synth->newInstrument();
    for (int timbre = 0; timbre < CEngineMORV::kTimbres; ++timbre) {
        EXPECT_EQ(synth->getTimbreValue(timbre, 338), 0.5f);
        EXPECT_EQ(synth->p[synth->rrprog + timbre].cEG_TIME, 0.0f);
        EXPECT_STREQ(synth->getTimbreValueText(timbre, 338), "+0.00");
    }
}

}  // namespace
