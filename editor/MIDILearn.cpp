/*
 * Ties MIDI controllers to parameters and to the controls that show them. Two tables indexed by
 * channel and controller hold this: the parameter numbers are saved to a file, while the control
 * pointers live only as long as the controls do. Learning is armed on the main thread, and the
 * next controller message that setValue receives fills its slot; later messages go to the control
 * stored there. Both threads share the tables through atomics, and a count of running MIDI calls
 * lets the main thread wait before it lets go of a control.
 */
#include "editor/MIDILearn.h"

#include <thread>

#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"

MIDILearnControl::~MIDILearnControl() { leaveMIDILearn(); }

void MIDILearnControl::leaveMIDILearn() {
    // Going away is not unlearning: the assignments stay for the next control of the parameter.
    if (MIDILearn* map = m_boundMap.load()) map->forgetControl(this);
}

MIDILearn::MIDILearn(CEngine* engine) : MIDILearn(engine, morv::sharedContainer() / "midictrl") {}

MIDILearn::MIDILearn(CEngine* engine, std::filesystem::path file) : m_engine(engine), m_file(std::move(file)) {
    // Both tables are filled before loadState, which writes only the slots named in the file.
    // Loaded slots have a parameter but no control until setControllerObject supplies one.
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            m_controlledObject[ch][cc].store(nullptr);
            m_controlledParameter[ch][cc].store(-1);
        }
    }
    m_saveTask.run = &MIDILearn::runSave;
    m_saveTask.context = this;
    loadState();
}

MIDILearn::~MIDILearn() {
    // A queued save points at this map, so it is withdrawn first; the direct save that follows
    // covers whatever it would have written.
    morv::MainQueue::shared().cancelRealtime(&m_saveTask);
    saveState();
    // Controls outliving the map must not call back into it.
    auto release = [this](MIDILearnControl* control) {
        if (control) {
            MIDILearn* self = this;
            // Clears the link only if it still names this map, so a control bound to another map
            // since then keeps its binding.
            control->m_boundMap.compare_exchange_strong(self, nullptr);
        }
    };
    release(m_learningObject.load());
    for (auto& channel : m_controlledObject) {
        for (auto& slot : channel) release(slot.load());
    }
}

bool MIDILearn::inMap(int channel, int controller) {
    return channel >= 0 && channel < kChannels && controller >= 0 && controller < kControllers;
}

// ---------------------------------------------------------------- file

bool MIDILearn::loadState() {
    CUFile file;
    if (!file.open4read(m_file.c_str())) return false;
    loadFrom(&file);
    return true;
}

bool MIDILearn::saveState() {
    if (!morv::ensureFolder(m_file.parent_path())) return false;
    // The data goes to a sibling file that replaces the real one only after writing and closing
    // both succeeded; a failure leaves the previous file in place.
    const std::filesystem::path temporary = morv::temporarySiblingOf(m_file);
    CUFile file;
    if (!file.open4write(temporary.c_str())) return false;
    const bool written = saveIn(&file);
    const bool closed = file.close();
    if (!written || !closed) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return morv::commitTemporary(temporary, m_file);
}

// Expects the two tags, the version and then any number of ITEM entries. A wrong tag or version
// leaves the tables as they were.
void MIDILearn::loadFrom(CUFile* file) {
    if (!file->takeItem("MIDI") || !file->takeItem("CTRL")) return;
    if (file->readInt() != kFormatVersion) return;
    constexpr unsigned kItemBody = 2 + 2 + 4;
    while (file->takeItem("ITEM")) {
        if (file->remaining() < kItemBody) return;  // a truncated entry binds nothing
        const int channel = static_cast<int>(file->readWord());
        const int controller = static_cast<int>(file->readWord());
        const int parameter = file->readInt();
        // An entry outside the tables is skipped, and reading goes on with the next one.
        if (inMap(channel, controller)) m_controlledParameter[channel][controller].store(parameter);
    }
}

bool MIDILearn::saveIn(CUFile* file) const {
    bool ok = file->writeItem("MIDI") && file->writeItem("CTRL") && file->writeInt(kFormatVersion);
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            const int parameter = m_controlledParameter[ch][cc].load();
            if (parameter == -1) continue;
            // The write stands before "&& ok", so it is still attempted after an earlier failure,
            // and ok stays false once it has become so.
            ok = file->writeItem("ITEM") && ok;
            ok = file->writeWord(static_cast<unsigned>(ch)) && ok;
            ok = file->writeWord(static_cast<unsigned>(cc)) && ok;
            ok = file->writeInt(parameter) && ok;
        }
    }
    return ok && !file->writeFailed();
}

void MIDILearn::runSave(void* map) { static_cast<MIDILearn*>(map)->saveState(); }

// ---------------------------------------------------------------- binding (main thread)

void MIDILearn::learnControllerForObject(MIDILearnControl* control, int parameter) {
    // Old slots are freed first, so learning moves the control instead of adding a second
    // controller. The flag is raised last because setValue tests it before reading the parameter
    // and the object, which must already be in place.
    removeControllerForObject(control);
    if (control) control->m_boundMap.store(this);
    m_learningParameter.store(parameter);
    m_learningObject.store(control);
    m_inLearningMode.store(true);
    saveState();
    if (m_engine) m_engine->updateView();
}

// With keepParameter only the pointer goes and the assignment survives; without it the slot
// becomes free again. The scan does not stop at a hit, since one control may sit in several slots.
void MIDILearn::unbindSlots(const MIDILearnControl* control, bool keepParameter) {
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            if (m_controlledObject[ch][cc].load() == control) {
                m_controlledObject[ch][cc].store(nullptr);
                if (!keepParameter) m_controlledParameter[ch][cc].store(-1);
            }
        }
    }
}

void MIDILearn::waitForReaders() const {
    while (m_activeReaders.load() != 0) std::this_thread::yield();
}

void MIDILearn::detach(MIDILearnControl* control, bool keepParameter) {
    if (!control) return;
    MIDILearnControl* expected = control;
    // Learning is called off only if this control was the one waiting; another control's learning
    // stays armed.
    if (m_learningObject.compare_exchange_strong(expected, nullptr)) m_inLearningMode.store(false);
    unbindSlots(control, keepParameter);
    // A MIDI call that read the control before it was cleared may still be storing it into
    // a slot or calling it: let it finish, then clear what it stored.
    waitForReaders();
    unbindSlots(control, keepParameter);
    MIDILearn* self = this;
    control->m_boundMap.compare_exchange_strong(self, nullptr);
}

void MIDILearn::removeControllerForObject(MIDILearnControl* control) { detach(control, false); }

void MIDILearn::forgetControl(MIDILearnControl* control) { detach(control, true); }

int MIDILearn::getMIDIControllerForObject(const MIDILearnControl* control) const {
    if (!control) return -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            // Packs the first matching slot into one number: dividing by kControllers gives the
            // channel, the remainder gives the controller.
            if (m_controlledObject[ch][cc].load() == control) return ch * kControllers + cc;
        }
    }
    return -1;
}

void MIDILearn::setControllerObject(MIDILearnControl* control, int parameter) {
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            // Each slot that holds the parameter gets the control, so assignments loaded from the
            // file come alive here. The parameter must not be -1, which marks free slots.
            if (m_controlledParameter[ch][cc].load() == parameter) {
                if (control) control->m_boundMap.store(this);
                m_controlledObject[ch][cc].store(control);
            }
        }
    }
}

void MIDILearn::removeControllerObject(MIDILearnControl* control, int parameter) {
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int cc = 0; cc < kControllers; ++cc) {
            if (m_controlledParameter[ch][cc].load() != parameter) continue;
            MIDILearnControl* expected = control;
            // Clears the slot only if it still holds this control, so one that has taken over the
            // parameter stays. The assignment itself is kept.
            m_controlledObject[ch][cc].compare_exchange_strong(expected, nullptr);
        }
    }
    waitForReaders();
}

// ---------------------------------------------------------------- MIDI thread

void MIDILearn::setValue(float value, int controller, int channel) {
    if (!inMap(channel, controller)) return;
    // Counted before any control pointer is read, so that waitForReaders covers the whole use of
    // it. The control's setValueFromMIDI must therefore not detach a control, as the wait would
    // include its own call.
    m_activeReaders.fetch_add(1);
    if (m_inLearningMode.load()) {
        // The message that completes learning only binds: its value is not passed on, and a
        // control that held this slot before is replaced.
        m_controlledObject[channel][controller].store(m_learningObject.load());
        m_controlledParameter[channel][controller].store(m_learningParameter.load());
        m_inLearningMode.store(false);
        m_learningObject.store(nullptr);
        if (m_engine) m_engine->m_bMIDIControllerReceived = true;
        // The save is handed to the main queue, which keeps file access off the MIDI thread.
        morv::MainQueue::shared().postRealtime(&m_saveTask);
    } else if (MIDILearnControl* control = m_controlledObject[channel][controller].load()) {
        control->setValueFromMIDI(value);
        if (m_engine) m_engine->m_bMIDIControllerReceived = true;
    }
    m_activeReaders.fetch_sub(1);
}

int MIDILearn::parameterAt(int channel, int controller) const {
    // -1 stands both for a free slot and for a position outside the table.
    return inMap(channel, controller) ? m_controlledParameter[channel][controller].load() : -1;
}

MIDILearnControl* MIDILearn::objectAt(int channel, int controller) const {
    return inMap(channel, controller) ? m_controlledObject[channel][controller].load() : nullptr;
}
