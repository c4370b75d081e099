#include "engine/CArpeggioPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/CIPolyArpeggiator.h"
#include "engine/CKeyboard.h"
#include "engine/EngineGlobals.h"

namespace {

enum Mode { kUp = 0, kDown, kUpDownExclusive, kUpDownInclusive, kRandom };
enum Trigger { kStandard = 0, kHoldTrigger, kKeySync };
constexpr int kHoldTyp = 2;  // "Hold" of the on/off setting

constexpr float kFallbackTempo = 120.0f;
constexpr int kTicksPerQuarter = 96;
constexpr int kLowestOctave = -2, kHighestOctave = 2;
constexpr float kShortestGate = 0.01f;
constexpr int kHighestKey = CKeyboard::kKeys - 1;

int toVelocity(float level) {
    return std::clamp(static_cast<int>(std::lround(level * 127.0f)), 1, 127);
}

bool latches(const CIPolyArpeggiator& arp) {
    return arp.iARP_TYP == kHoldTyp || arp.iARP_TRIGGER == kHoldTrigger;
}

}  // namespace

double CArpeggioPlayer::stepSamples(const CIPolyArpeggiator& arp) {
    double tempoTicks = arp.m_fTempoTicks;
    if (!std::isfinite(tempoTicks) || tempoTicks <= 0.0)
        tempoTicks = SAMPLERATE * 60.0 / (kFallbackTempo * kTicksPerQuarter);
    return std::max(1.0, CIPolyArpeggiator::clockTicks(arp.iARP_CLOCK) * tempoTicks);
}

void CArpeggioPlayer::run(const CIPolyArpeggiator& arp, const CKeyboard& keys, int frames, Notes& notes) {
    // Notes whose time runs out within this block end first, so that a step of this block
    // that plays the same key again starts it anew.
    endNotesDue(frames, notes);
    const bool on = arp.iARP_TYP != 0;
    // Switched off, the arpeggio ends its notes at once: keys played from now on start their
    // own voices, and a note left listed here would still end (or be counted as sounding) later.
    // So nothing of the arpeggio sounds when it is switched on again, and every voice of the
    // timbre then is a key's, which the arpeggio takes over.
    if (!on && m_bArpOn) stop(notes);
    if (on && !m_bArpOn) notes.releaseKeyNotes();
    m_bArpOn = on;

    int velocities[2 * CKeyboard::kKeys];
    int held = 0;
    const int count = on ? arrangeKeys(arp, keys, velocities, held) : 0;

    if (count == 0) {
        m_bRunning = false;
    } else {
        // Only a running pattern asks whether a key is new since the block before, which ran
        // too (a block without steps stops it): the keyboard's 16 channels need not be scanned
        // in the blocks between, nor while the arpeggiator is off, which is most of the time.
        const bool newKey = keysPressedSinceLastBlock(keys);
        if (!m_bRunning || (newKey && arp.iARP_TRIGGER == kKeySync)) {
            // A new phrase (or, in key sync, a new key) starts the pattern from its first step.
            m_bRunning = true;
            m_iStep = 0;
            m_fUntilStep = 0.0;
        }
        const double length = stepSamples(arp);
        // A new tempo or clock setting reaches the step under way: what is left of it, and of
        // the notes it plays, keeps its share of the step, so the next note comes at the new
        // rate and no note outlasts it.
        if (m_fStepLength > 0.0 && length != m_fStepLength) {
            const double scale = length / m_fStepLength;
            m_fUntilStep *= scale;
            for (int i = 0; i < m_iSounding; ++i) m_Sounding[i].samplesLeft *= scale;
        }
        m_fStepLength = length;
        while (m_fUntilStep < frames) {
            playStep(arp, velocities, count, held, length, notes);
            m_fUntilStep += length;
        }
        m_fUntilStep -= frames;
    }
    for (int i = 0; i < m_iSounding; ++i) m_Sounding[i].samplesLeft -= frames;
}

bool CArpeggioPlayer::keysPressedSinceLastBlock(const CKeyboard& keys) {
    bool newKey = false;
    for (int k = 0; k < CKeyboard::kKeys; ++k) {
        bool down = false;
        for (int c = 0; c < CKeyboard::kChannels && !down; ++c)
            down = keys.iaKeyboard[c][k] == CKeyboard::kKeyHeld;
        newKey = newKey || (down && !m_bWasHeld[k]);
        m_bWasHeld[k] = down;
    }
    return newKey;
}

void CArpeggioPlayer::stop(Notes& notes) {
    for (int i = 0; i < m_iSounding; ++i) notes.stop(m_Sounding[i].note);
    m_iSounding = 0;
    m_bRunning = false;
}

void CArpeggioPlayer::endNotesDue(double frames, Notes& notes) {
    int kept = 0;
    for (int i = 0; i < m_iSounding; ++i) {
        if (m_Sounding[i].samplesLeft <= frames) {
            notes.stop(m_Sounding[i].note);
        } else {
            m_Sounding[kept++] = m_Sounding[i];
        }
    }
    m_iSounding = kept;
}

int CArpeggioPlayer::arrangeKeys(const CIPolyArpeggiator& arp, const CKeyboard& keys, int* velocities,
                                 int& held) {
    const bool withRemembered = latches(arp);
    held = 0;
    int heldVelocity[CKeyboard::kKeys];
    for (int k = 0; k < CKeyboard::kKeys; ++k) {
        for (int c = 0; c < CKeyboard::kChannels; ++c) {
            const int state = keys.iaKeyboard[c][k];
            if (state == CKeyboard::kKeyHeld || (withRemembered && state == CKeyboard::kKeyRemembered)) {
                heldVelocity[held] = std::clamp(keys.iaVelocity[c][k], 1, 127);
                m_iKeys[held++] = k;
                break;
            }
        }
    }
    for (int i = 0; i < held; ++i) velocities[i] = heldVelocity[i];
    if (held == 0) return 0;

    int count = held;
    switch (arp.iARP_MODE) {
        case kDown:
            std::reverse(m_iKeys, m_iKeys + held);
            std::reverse(velocities, velocities + held);
            break;
        case kUpDownExclusive:
            // Up, then down without playing the top and the bottom twice.
            for (int i = held - 2; i >= 1; --i) {
                m_iKeys[count] = m_iKeys[i];
                velocities[count++] = velocities[i];
            }
            break;
        case kUpDownInclusive:
            for (int i = held - 1; i >= 0; --i) {
                m_iKeys[count] = m_iKeys[i];
                velocities[count++] = velocities[i];
            }
            break;
        default:
            break;
    }
    return count;
}

void CArpeggioPlayer::playStep(const CIPolyArpeggiator& arp, const int* velocities, int keyCount, int held,
                               double length, Notes& notes) {
    const int p = m_iStep % arp.activeSteps();
    m_iStep = (p + 1) % arp.activeSteps();
    m_iLastStep = p;
    const int transpose = arp.iaTranspose[p];
    if (transpose == CIPolyArpeggiator::kRest) return;

    const float gate = arp.baTie[p] ? 1.0f : std::clamp(arp.fGateFactor, kShortestGate, 1.0f);
    const double noteLength = m_fUntilStep + gate * length;
    const int shift = transpose + 12 * std::clamp<int>(arp.iaOctave[p], kLowestOctave, kHighestOctave);
    const auto velocityOf = [&](int keyVelocity) {
        if (arp.baAccent[p]) return toVelocity(arp.fAccent);
        return arp.bKeyVelocity ? keyVelocity : toVelocity(arp.fVelocity);
    };
    const auto play = [&](int i) {
        const int note = m_iKeys[i] + shift;
        if (note >= 0 && note <= kHighestKey) startNote(note, velocityOf(velocities[i]), noteLength, notes);
    };

    const int order = arp.iaOrder[p];
    if (order <= 0) {
        // Every held key at once: the first run through them plays each once.
        for (int i = 0; i < held; ++i) play(i);
        return;
    }
    if (arp.iARP_MODE == kRandom) {
        play(static_cast<int>(nextRandom() % static_cast<uint32_t>(keyCount)));
        return;
    }
    play((order - 1) % keyCount);
}

void CArpeggioPlayer::startNote(int note, int velocity, double length, Notes& notes) {
    for (int i = 0; i < m_iSounding; ++i) {
        if (m_Sounding[i].note != note) continue;
        // The key sounds already (a chord step that names it twice): it lasts the longer.
        m_Sounding[i].samplesLeft = std::max(m_Sounding[i].samplesLeft, length);
        return;
    }
    if (m_iSounding >= kMaxStepNotes) return;
    m_Sounding[m_iSounding++] = {note, length};
    notes.start(note, velocity);
}

uint32_t CArpeggioPlayer::nextRandom() {
    // xorshift32: the render thread draws without touching the C library's shared state.
    m_uRandom ^= m_uRandom << 13;
    m_uRandom ^= m_uRandom >> 17;
    m_uRandom ^= m_uRandom << 5;
    return m_uRandom;
}
