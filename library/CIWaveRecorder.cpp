#include "library/CIWaveRecorder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/EngineGlobals.h"
#include "library/Recordings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr std::memory_order relaxed = std::memory_order_relaxed;

// -1..1; NaN becomes silence rather than reaching the file's integer conversion.
float clampSample(float x) {
    if (x > 1.0f) return 1.0f;
    if (x < -1.0f) return -1.0f;
    return x == x ? x : 0.0f;
}

float magnitude(float x) {
    return x < 0.0f ? -x : x;
}

// Further names tried for a recording whose name is taken: "name 2" .. "name 999".
constexpr int kMaxNameSuffix = 999;

// The name prefix of every recorder's temporary folder, and the name its recovered takes get.
constexpr const char* kFolderPrefix = "record-";
constexpr const char* kRecoveredName = "recovered";
constexpr std::chrono::seconds kYoungFolder{60};

enum class MoveResult { moved, taken, failed };

MoveResult moveFile(const fs::path& from, const fs::path& target, bool replace) {
    std::error_code ec;
    if (replace) {
        fs::rename(from, target, ec);
        if (!ec) return MoveResult::moved;
    } else {
        // A hard link never replaces an existing file; the temporary name goes afterwards.
        if (::link(from.c_str(), target.c_str()) == 0) {
            ::unlink(from.c_str());
            return MoveResult::moved;
        }
        if (errno == EEXIST) return MoveResult::taken;
    }
    // "recordings" on another file system, or one without hard links: a copy, written aside
    // and renamed into place, so that a copy cut short never stands under the name and a
    // replaced recording stays until the new one is whole.
    if (morv::copyFileIntoPlace(from, target, replace, ec)) {
        fs::remove(from, ec);
        return MoveResult::moved;
    }
    if (ec == std::errc::file_exists) return MoveResult::taken;
    morv::logLine("Error: %s\n", ec.message().c_str());
    return MoveResult::failed;
}

// Moves `from` into `folder` as name + ".wav", or under the first free "name N" unless
// `replace`; the name it took, or nothing.
std::optional<std::string> moveUnderFreeName(const fs::path& from, const fs::path& folder, const std::string& name,
                                             bool replace) {
    morv::ensureFolder(folder);
    for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
        const std::string candidate = suffix == 1 ? name : name + " " + std::to_string(suffix);
        const auto target = morv::recordingPath(folder, candidate);
        if (!target) break;  // the suffix made it too long
        const MoveResult result = moveFile(from, *target, replace);
        if (result == MoveResult::moved) return candidate;
        if (result == MoveResult::failed) return std::nullopt;
    }
    morv::logLine("Error: no free name for the recording \"%s\"\n", name.c_str());
    return std::nullopt;
}

// Locks `folder` for this process without waiting: the descriptor holding the lock, or -1
// when the folder cannot be opened or another recorder holds it.
int lockFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `file` reads as sound with at least one frame.
bool holdsSound(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) return false;
    sf_close(sf);
    return info.frames > 0;
}

}  // namespace

CIWaveRecorder::CIWaveRecorder() = default;

CIWaveRecorder::~CIWaveRecorder() {
    if (m_sf) sf_close(m_sf);
    // The folder is this recorder's alone; a take nobody saved goes with it.
    if (!m_tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(m_tempFolder, ec);
    }
    if (m_tempFolderLock >= 0) ::close(m_tempFolderLock);
}

// ---------------------------------------------------------------- render thread

void CIWaveRecorder::putSamples(const float* left, const float* right, unsigned frames, double position,
                                bool start) {
    if (!m_bActive.load(std::memory_order_acquire)) return;
    if (position != position) return;  // a clock without a position cannot place the window
    if (!m_bRecording.load(relaxed)) {
        if (!start) return;
        m_bRecording.store(true, relaxed);
        // The bars count from the block that brought the start signal.
        autoStartPos.store(autoStartPos.load(relaxed) + position, relaxed);
        autoEndPos.store(autoEndPos.load(relaxed) + position, relaxed);
    }
    if (autoEndPos.load(relaxed) < position) {
        autoFinished.store(true, relaxed);
        return;
    }
    if (autoStartPos.load(relaxed) > position || autoFinished.load(relaxed)) return;

    int w = m_iBufferIndex.load(relaxed);
    uint32_t total = m_TotalSamples.load(relaxed);
    float peak = m_fPeakValue.load(relaxed);
    for (unsigned i = 0; i < frames; ++i) {
        _putForDisplay(left[i], total);
        const float l = clampSample(left[i]);
        const float r = clampSample(right[i]);
        peak = std::max(peak, std::max(magnitude(l), magnitude(r)));
        m_fBuffer[w] = l;
        m_fBuffer[w + 1] = r;
        ++total;
        w += 2;
        if (w >= static_cast<int>(kRingFloats)) w = 0;
    }
    m_fPeakValue.store(peak, relaxed);
    m_TotalSamples.store(total, relaxed);
    // Publishes the frames: the drain reads the ring only up to this index.
    m_iBufferIndex.store(w, std::memory_order_release);
}

void CIWaveRecorder::_putForDisplay(float sample, uint32_t frame) {
    const unsigned seen = m_iDisplayIndex.load(relaxed);
    unsigned slot = m_iDisplayWriteIndex.load(relaxed);
    if (seen % kFramesPerDisplaySlot == 0) {
        slot = (slot + 1) % kDisplaySlots;
        m_iDisplayWriteIndex.store(slot, relaxed);
        m_iDisplayTotal.store(m_iDisplayTotal.load(relaxed) + 1, relaxed);
        m_fDisplayMax[slot].store(0.0f, relaxed);
        m_fDisplayMin[slot].store(0.0f, relaxed);
    }
    m_iDisplayIndex.store(seen + 1, relaxed);
    if (sample > m_fDisplayMax[slot].load(relaxed)) m_fDisplayMax[slot].store(sample, relaxed);
    if (sample < m_fDisplayMin[slot].load(relaxed)) m_fDisplayMin[slot].store(sample, relaxed);
    m_iDisplayFrame[slot].store(frame, relaxed);
}

// ---------------------------------------------------------------- main thread

void CIWaveRecorder::clearOverview() {
    m_iDisplayIndex.store(0, relaxed);
    m_iDisplayWriteIndex.store(0, relaxed);
    m_iDisplayTotal.store(0, relaxed);
    for (unsigned i = 0; i < kDisplaySlots; ++i) {
        m_fDisplayMax[i].store(0.0f, relaxed);
        m_fDisplayMin[i].store(0.0f, relaxed);
    }
}

const fs::path& CIWaveRecorder::temporaryFolder() {
    // A folder removed while the program runs ("tmp" looks like something to tidy away) is
    // made anew: every later recording would fail in it.
    std::error_code ec;
    if (!m_tempFolder.empty() && !fs::is_directory(fs::symlink_status(m_tempFolder, ec))) {
        m_tempFolder.clear();
        if (m_tempFolderLock >= 0) ::close(m_tempFolderLock);
        m_tempFolderLock = -1;
    }
    if (m_tempFolder.empty()) {
        // Private to this recorder (mode 0700, a name of its own): two programs or two plugin
        // instances never write into each other's take. Inside the shared container so that
        // the move into "recordings" stays on one file system. Locked while the recorder
        // lives, so that recovering the takes of killed programs leaves it alone.
        const fs::path parent = temporaryParent();
        if (morv::ensureFolder(parent)) {
            std::string pattern = (parent / (std::string(kFolderPrefix) + "XXXXXX")).string();
            if (mkdtemp(pattern.data())) {
                m_tempFolder = pattern;
                m_tempFolderLock = lockFolder(m_tempFolder);
            }
        }
        if (m_tempFolder.empty())
            morv::logLine("Error: no temporary folder for recordings in %s\n", parent.c_str());
    }
    return m_tempFolder;
}

bool CIWaveRecorder::open(const std::string& name) {
    if (m_bOpenForWrite.load()) return false;
    if (!name.empty() && !morv::isValidRecordingName(name)) {
        morv::logLine("Error: recording name refused\n");
        return false;
    }
    const float rate = SAMPLERATE;
    if (!(rate >= 1.0f && rate <= static_cast<float>(INT_MAX / 2))) return false;
    const fs::path& folder = temporaryFolder();
    if (folder.empty()) return false;
    const fs::path path = folder / ((name.empty() ? std::string(kUnnamedFile) : name) + ".wav");

    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    const bool pcm24 = BITDEPTH > 16;
    info.format = SF_FORMAT_WAV | (pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        morv::logLine("Error: %s\n", sf_strerror(nullptr));
        return false;
    }
    // The header follows every write: a program killed mid-take leaves a file that reads whole
    // up to its last write.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_sf = file;
    m_tempFile = path;
    m_iBytesPerSample = pcm24 ? 3 : 2;
    m_bWriteFailed = false;
    m_TotalBytesWritten = 0;
    m_TotalSamples.store(0);
    m_Startframe = 0;
    m_iBufferIndex.store(0);
    m_iReadIndex.store(0);
    m_bOpenForWrite.store(true);
    return true;
}

void CIWaveRecorder::autoRecord(const std::string& name, int bars) {
    autoStartPos.store(0.0);
    autoFinished.store(false);
    if (bars >= 0) {
        autoEndPos.store(bars * kQuartersPerBar);
        if (m_bOpenForWrite.load()) {
            m_bActive.store(true);
        } else if (open(name)) {
            m_bRecording.store(false);
            m_bPause.store(false);
            m_fPeakValue.store(0.0f);
            m_bActive.store(true);
        }
        return;
    }
    autoEndPos.store(kImmediateEndPos);
    // Cleared before arming, so the render thread never races the reset.
    clearOverview();
    if (m_bOpenForWrite.load()) {
        m_bRecording.store(true);
        m_bActive.store(true);
    } else if (open(name)) {
        m_bPause.store(false);
        m_fPeakValue.store(0.0f);
        m_bRecording.store(true);
        m_bActive.store(true);
    } else if (m_bActive.load()) {
        m_bRecording.store(true);
    }
}

void CIWaveRecorder::writeRange(int from, int to) {
    sf_count_t frames = (to - from) / 2;
    if (!m_sf || frames <= 0 || m_bWriteFailed) return;
    const uint64_t frameBytes = 2 * m_iBytesPerSample;
    const uint64_t written = std::min<uint64_t>(m_TotalBytesWritten, kMaxDataBytes);
    const auto room = static_cast<sf_count_t>((kMaxDataBytes - written) / frameBytes);
    if (frames > room) {
        // The file is as long as a WAV can say: the take ends here, and the owner stops it.
        frames = room;
        autoFinished.store(true);
        if (frames <= 0) return;
    }
    const sf_count_t taken = sf_writef_float(m_sf, m_fBuffer + from, frames);
    m_TotalBytesWritten += static_cast<uint32_t>(taken * 2 * m_iBytesPerSample);
    if (taken != frames) {
        // A full disk or a failing folder: the frames not written are gone, and writing on once
        // there is room again would splice the take. It ends here with what reached the file.
        m_bWriteFailed = true;
        autoFinished.store(true);
        morv::logLine("Error: %s\n", sf_strerror(m_sf));
    }
}

void CIWaveRecorder::drain() {
    // One look at the writer: everything before it is complete. After a wrap that is two
    // pieces, the end of the ring and then its start; both go now, so nothing is left behind
    // when this is the last drain before the file closes.
    const int w = m_iBufferIndex.load(std::memory_order_acquire);
    int r = m_iReadIndex.load(relaxed);
    if (w < r) {
        writeRange(r, static_cast<int>(kRingFloats));
        r = 0;
    }
    if (w > r) {
        writeRange(r, w);
        r = w;
    }
    m_iReadIndex.store(r, relaxed);
}

void CIWaveRecorder::writeSamples() {
    if (m_bRecording.load()) drain();
}

bool CIWaveRecorder::stop() {
    m_bActive.store(false);
    m_bPause.store(false);
    if (m_bRecording.load()) drain();
    m_bRecording.store(false);
    // Also the file of a recording that was armed and never started: left open, the next
    // arming would write into it whatever the rate has become since.
    if (!m_bOpenForWrite.load()) return false;
    m_bOpenForWrite.store(false);
    sf_close(m_sf);
    m_sf = nullptr;
    return true;
}

std::optional<std::string> CIWaveRecorder::autoRename(const std::string& name, bool replace) {
    if (!morv::isValidRecordingName(name)) {
        morv::logLine("Error: recording name refused\n");
        return std::nullopt;
    }
    std::error_code ec;
    if (m_bOpenForWrite.load() || m_tempFile.empty() || !fs::exists(m_tempFile, ec)) {
        morv::logLine("Error: no finished recording to save\n");
        return std::nullopt;
    }
    const auto saved = moveUnderFreeName(m_tempFile, morv::recordingsFolder(), name, replace);
    if (saved) m_tempFile.clear();
    return saved;
}

fs::path CIWaveRecorder::temporaryParent() {
    return morv::sharedContainer() / "tmp";
}

int CIWaveRecorder::recoverAbandonedTakes(const fs::path& temporaryParent, const fs::path& recordings) {
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(temporaryParent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kFolderPrefix, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
    }
    int recovered = 0;
    for (const fs::path& folder : folders) {
        // A living recorder holds its folder's lock; one that died let go of it. A folder made
        // within the last minute may be one whose recorder has not taken its lock yet.
        const auto made = fs::last_write_time(folder, ec);
        if (ec || fs::file_time_type::clock::now() - made < kYoungFolder) continue;
        const int lock = lockFolder(folder);
        if (lock < 0) continue;
        bool kept = true;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".wav" || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
            if (!holdsSound(file)) continue;
            if (moveUnderFreeName(file, recordings, kRecoveredName, false)) {
                ++recovered;
                morv::logLine("Recovered an unsaved recording into %s\n", recordings.c_str());
            } else {
                kept = false;
            }
        }
        // A folder whose take could not be moved stays for a later start.
        if (kept && !ec) fs::remove_all(folder, ec);
        ::close(lock);
    }
    return recovered;
}

bool CIWaveRecorder::recordingExists(const std::string& name) const {
    return morv::recordingExists(morv::recordingsFolder(), name);
}
