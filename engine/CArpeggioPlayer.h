#pragma once
// CArpeggioPlayer: plays an arpeggiator's step pattern from the keys held on a keyboard.
//
// The arpeggiator (CIPolyArpeggiator) holds the settings and the pattern; this steps through
// them at the arpeggiator's tempo and asks its owner to start and end notes. The engine runs
// one player per timbre once per block, on the render thread: nothing here allocates, locks
// or waits, and notes start and end on block boundaries.
//
// A step plays the key its order lane names among the held keys, arranged by the mode (Up,
// Down, up and down without (Excl) or with (Incl) repeating the ends, or a random key); order 0
// plays every held key at once. The transpose lane adds semitones (a rest plays nothing), the
// octave lane octaves. Accented steps take the accent velocity, the others the key's velocity
// or the step velocity. A note lasts the gate time of a step; a tied step lasts the whole step.
// Keys released while the arpeggiator holds (its "Hold" setting or trigger) keep playing until
// a new phrase starts.
#include <cstdint>

class CIPolyArpeggiator;
class CKeyboard;

class CArpeggioPlayer {
  public:
    // What a player plays into.
    class Notes {
      public:
        virtual ~Notes() = default;
        virtual void start(int note, int velocity) = 0;
        virtual void stop(int note) = 0;
        // The arpeggiator has just been switched on: notes that keys started before must end
        // now, or nothing would release them.
        virtual void releaseKeyNotes() = 0;
    };

    static constexpr int kMaxStepNotes = 16;

    // Advances by `frames` samples from the start of a block: ends the notes whose time is up,
    // then plays every step that falls into the block. With the arpeggiator off, or with no
    // key to play, no step plays and the player starts from the first step next time; at the
    // block it is switched off, the notes it played end.
    void run(const CIPolyArpeggiator& arp, const CKeyboard& keys, int frames, Notes& notes);
    // Ends every note the player started and rests.
    void stop(Notes& notes);
    // The next run plays the pattern from its first step, as for a new phrase; the notes that
    // sound end in their time.
    void restart() { m_bRunning = false; }

    // Samples from one step to the next at the arpeggiator's tempo and clock setting.
    static double stepSamples(const CIPolyArpeggiator& arp);
    int soundingNotes() const { return m_iSounding; }
    // The step of the pattern played last (0 before the first), for the editor's play mark.
    int lastStep() const { return m_iLastStep; }

  private:
    struct Sounding {
        int note;
        double samplesLeft;
    };
    // The keys to play into m_iKeys, in the mode's order (the run up and down may name a key
    // twice); returns their count and gives the number of distinct keys in `held`.
    int arrangeKeys(const CIPolyArpeggiator& arp, const CKeyboard& keys, int* velocities, int& held);
    void playStep(const CIPolyArpeggiator& arp, const int* velocities, int keyCount, int held, double length,
                  Notes& notes);
    void startNote(int note, int velocity, double length, Notes& notes);
    void endNotesDue(double frames, Notes& notes);
    // Whether a key is held now that was not in the last block scanned, and the keys held now
    // kept for the next.
    bool keysPressedSinceLastBlock(const CKeyboard& keys);
    uint32_t nextRandom();

    bool m_bRunning = false;
    bool m_bArpOn = false;
    int m_iStep = 0;
    int m_iLastStep = 0;
    double m_fUntilStep = 0.0;
    // The step length m_fUntilStep was counted in.
    double m_fStepLength = 0.0;
    Sounding m_Sounding[kMaxStepNotes] = {};
    int m_iSounding = 0;
    // Keys held in the last block the pattern ran, to tell a new key from one still held.
    bool m_bWasHeld[128] = {};
    int m_iKeys[2 * 128] = {};
    uint32_t m_uRandom = 0x2545F491u;
};
