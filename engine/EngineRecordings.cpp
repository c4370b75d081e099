// The engine's recordings: the main-thread poll that drains the recorder into its file and
// ends recordings of bars, the start signal of those recordings, and the recordings folder.
#include <cmath>

#include "engine/iEngine.h"
#include "library/Recordings.h"
#include "platform/core/MainQueue.h"

namespace {

// Often enough that the ring (about 1.5 s) never laps the drain, and as often as a display
// tick, so that a finished recording is offered for saving at once.
constexpr double kRecorderPollSeconds = 0.02;

}  // namespace

bool CEngine::_isFirstBlockOfBar(double position) const {
    // The clock steps of a block all run before its audio, so `position` lies at most one
    // block's length past the bar line the block crossed.
    const double quartersPerBlock = m_Clock.m_fTempo / 60.0 * kBlockFrames / SAMPLERATE;
    const double intoBar =
        position - CIWaveRecorder::kQuartersPerBar * std::floor(position / CIWaveRecorder::kQuartersPerBar);
    return intoBar < quartersPerBlock;
}

bool CEngine::pollRecorder() {
    m_AudioRecorder.writeSamples();
    if (!m_AudioRecorder.m_bRecording.load() || !m_AudioRecorder.autoFinished.load()) return false;
    m_AudioRecorder.stop();
    for (CIPolyArpeggiator& arp : m_MORV.m_Arpeggiator) arp.inAutoRecord = false;
    return true;
}

void CEngine::scheduleRecorderPoll() {
    if (m_bRecorderPollScheduled) return;
    m_bRecorderPollScheduled = true;
    // The engine may be gone when the poll comes due: look it up then.
    std::weak_ptr<CEngine*> alive = m_alive;
    morv::MainQueue::shared().postAfter(kRecorderPollSeconds, [alive] {
        auto engine = alive.lock();
        if (engine && *engine) (*engine)->runRecorderPoll();
    });
}

void CEngine::runRecorderPoll() {
    m_bRecorderPollScheduled = false;
    if (pollRecorder()) {
        // A recording of bars ended by itself: ask for its name as a stopped one does.
        postSaveRecord();
        return;
    }
    if (m_AudioRecorder.m_bActive.load() || m_AudioRecorder.m_bRecording.load()) scheduleRecorderPoll();
}

std::optional<std::string> CEngine::saveRecord(const std::string& name, bool replace) {
    recordFileName = name;
    return m_AudioRecorder.autoRename(name, replace);
}

bool CEngine::recordingExists(const std::string& name) const {
    return m_AudioRecorder.recordingExists(name);
}

bool CEngine::removeRecording(const std::string& name) {
    return morv::removeRecording(morv::recordingsFolder(), name);
}

void CEngine::loadRecordings() {
    recordingsContent = morv::loadRecordings(morv::recordingsFolder());
}

const std::vector<std::string>& CEngine::getRecordings() {
    loadRecordings();
    return recordingsContent;
}
