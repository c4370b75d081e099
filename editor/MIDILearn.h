#pragma once
// MIDILearn: which MIDI controller moves which editor control.
//
// For each of 16 channels and 128 controllers the map keeps a parameter id and the control
// bound to it. A control asks to learn; the next controller that arrives is assigned to it;
// from then on that controller moves the control. Assignments are stored in "midictrl" in
// the shared container; controls bind themselves to their stored assignments when made.
//
// Threads: setValue() runs on the thread that decodes MIDI (the render thread in the
// plugin); binding, learning and saving run on the main thread. setValue() neither locks
// nor allocates; a control that goes away unbinds itself and, once that returns, is never
// called again.
#include <atomic>
#include <cstdint>
#include <filesystem>

#include "platform/core/MainQueue.h"

class CEngine;
class CUFile;
class MIDILearn;

// An editor control that a MIDI controller can move. Binding is tracked by the map; the
// control's destructor unbinds it.
class MIDILearnControl {
public:
    virtual ~MIDILearnControl();
    // Called on the MIDI thread with the controller's value scaled to 0..1.
    virtual void setValueFromMIDI(float value) = 0;

protected:
    // Unbinds the control from the map it is bound to (its slots keep their parameters) and
    // returns once no MIDI call into it is still running. A control whose destructor must
    // stop MIDI calls before its own members go calls this first.
    void leaveMIDILearn();

private:
    friend class MIDILearn;
    std::atomic<MIDILearn*> m_boundMap{nullptr};
};

class MIDILearn {
public:
    static constexpr int kChannels = 16;
    static constexpr int kControllers = 128;
    static constexpr int kFormatVersion = 100;

    // Loads the stored map from "midictrl" in the shared container.
    explicit MIDILearn(CEngine* engine);
    // Loads and saves `file` instead (tests, and hosts that keep their own copy).
    MIDILearn(CEngine* engine, std::filesystem::path file);
    // Saves the map and unbinds every control.
    ~MIDILearn();
    MIDILearn(const MIDILearn&) = delete;
    MIDILearn& operator=(const MIDILearn&) = delete;

    bool loadState();
    // Writes aside and renames, so a failed save keeps the stored map.
    bool saveState();
    void loadFrom(CUFile* file);
    bool saveIn(CUFile* file) const;

    void learnControllerForObject(MIDILearnControl* control, int parameter);
    MIDILearnControl* getLearningObject() const { return m_learningObject.load(); }
    bool inLearningMode() const { return m_inLearningMode.load(); }
    void resetLearningMode() { m_inLearningMode = false; }

    void removeControllerForObject(MIDILearnControl* control);
    // channel * 128 + controller of the first slot holding the control, or -1.
    int getMIDIControllerForObject(const MIDILearnControl* control) const;
    void setControllerObject(MIDILearnControl* control, int parameter);
    // Unbinds the control from the slots of the parameter; slots bound to other controls of
    // the same parameter keep theirs. Returns once no MIDI call into it is still running.
    void removeControllerObject(MIDILearnControl* control, int parameter);

    // A controller message (value 0..1). Channels outside 0..15 and controllers outside
    // 0..127 are ignored.
    void setValue(float value, int controller, int channel);

    int parameterAt(int channel, int controller) const;
    MIDILearnControl* objectAt(int channel, int controller) const;
    const std::filesystem::path& file() const { return m_file; }

private:
    friend class MIDILearnControl;
    static bool inMap(int channel, int controller);
    // Clears the object (and, unless kept, the parameter) of every slot holding `control`.
    void unbindSlots(const MIDILearnControl* control, bool keepParameter);
    void detach(MIDILearnControl* control, bool keepParameter);
    // Waits until no MIDI-thread call that may have seen an old object is still running.
    void waitForReaders() const;
    // A control going away: its slots lose the object and keep their parameters.
    void forgetControl(MIDILearnControl* control);
    static void runSave(void* map);

    CEngine* m_engine;
    std::filesystem::path m_file;
    std::atomic<bool> m_inLearningMode{false};
    std::atomic<MIDILearnControl*> m_learningObject{nullptr};
    std::atomic<int> m_learningParameter{-1};
    std::atomic<MIDILearnControl*> m_controlledObject[kChannels][kControllers];
    std::atomic<int> m_controlledParameter[kChannels][kControllers];
    mutable std::atomic<int> m_activeReaders{0};
    morv::RealtimeTask m_saveTask;
};
