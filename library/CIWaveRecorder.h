#pragma once
// CIWaveRecorder: records the engine's stereo output into WAV files.
//
// The render thread hands every output block to putSamples, which copies the frames into a
// ring of 65,536 stereo frames (about 1.5 s at 44.1 kHz) and keeps a coarse overview and the
// peak for the display. The main thread drains the ring into the open file (writeSamples,
// often enough that the ring never laps the drain) and closes it with stop. A recording is
// written into a private temporary folder of this recorder and moved into the shared
// container's "recordings" folder once the user has named it (autoRename). The file's header
// is brought up to date at every write, and the recorder holds a lock on its folder while it
// lives: a take left behind by a program that was killed is whole up to its last write, and the
// next start of the app moves it into "recordings" (recoverAbandonedTakes).
//
// Recording is armed either at once or for a number of bars that start with the next block
// flagged as the start and are measured on the master clock's position in quarter notes.
//
// Threads: the ring's indexes, the flags and the positions are atomics written on one side
// and read on the other; the ring itself is written only ahead of the write index and read
// only behind it. The render-thread path allocates nothing, locks nothing and does no I/O.
#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CIWaveRecorder {
  public:
    static constexpr unsigned kRingFrames = 65536;
    static constexpr unsigned kRingFloats = 2 * kRingFrames;  // interleaved left, right
    static constexpr unsigned kDisplaySlots = 1024;
    static constexpr unsigned kFramesPerDisplaySlot = 128;
    static constexpr double kQuartersPerBar = 4.0;
    // End of a recording started at once, in quarter notes.
    static constexpr double kImmediateEndPos = 64000.0;
    // The temporary file of a recording made without a name.
    static constexpr const char* kUnnamedFile = "_record";
    // Sample bytes a take holds at most: a WAV counts its sizes in 32 bits, and beyond them
    // the header wraps (a take of hours would read back as seconds). At this size the take
    // ends as a recording of bars does (some four hours at 48 kHz, 24 bits).
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 65536;

    CIWaveRecorder();
    virtual ~CIWaveRecorder();
    CIWaveRecorder(const CIWaveRecorder&) = delete;
    CIWaveRecorder& operator=(const CIWaveRecorder&) = delete;

    // Render thread: one block of output frames with the clock position of the block.
    // `start` is the start signal a recording of bars waits for.
    void putSamples(const float* left, const float* right, unsigned frames, double position, bool start);

    // Main thread.
    // Drains everything the ring holds into the open file (only while recording).
    void writeSamples();
    // Creates the temporary WAV file name + ".wav" ("_record.wav" for an empty name) and resets
    // the counters. False when a file is already open, the name is not a plain file name, or
    // the file cannot be created.
    bool open(const std::string& name);
    // Arms a recording: bars < 0 records at once, otherwise `bars` bars from the start signal.
    void autoRecord(const std::string& name, int bars);
    // Ends or disarms a recording, drains the ring completely and closes the file (also that of
    // a recording armed and never started); true when a file was closed.
    bool stop();
    // Moves the last finished recording into "recordings" as name + ".wav". An existing
    // recording of that name is replaced only when `replace` is set; otherwise the recording
    // takes the first free name of "name 2", "name 3", ... Returns the name it was saved under,
    // nothing when the name is refused or the move failed (the recording then stays where it
    // is, and a later call can still save it).
    std::optional<std::string> autoRename(const std::string& name, bool replace = false);
    // Moves every take that a recorder no longer alive left in its temporary folder (a program
    // killed or crashed while recording) into `recordings` as "recovered" (or the first free
    // "recovered N") and removes those folders. Folders of living recorders are left alone.
    // Returns the number of takes moved.
    static int recoverAbandonedTakes(const std::filesystem::path& temporaryParent,
                                     const std::filesystem::path& recordings);
    // The parent of every recorder's temporary folder.
    static std::filesystem::path temporaryParent();

    // Whether "recordings/" + name + ".wav" exists (false for names that are not plain file names).
    bool recordingExists(const std::string& name) const;

    // This recorder's private temporary folder, below the shared container's "tmp"; created on
    // first use (and again when it was removed), removed with the recorder. Empty when it cannot
    // be created.
    const std::filesystem::path& temporaryFolder();
    // The file the last open created, until autoRename moves it.
    const std::filesystem::path& temporaryFile() const { return m_tempFile; }

    // Counters (main thread; m_TotalSamples is counted by the render thread).
    uint32_t m_TotalBytesWritten = 0;
    std::atomic<uint32_t> m_TotalSamples{0};  // frames taken into the ring since the file opened
    uint32_t m_Startframe = 0;
    SNDFILE* m_sf = nullptr;  // the open file, or none

    std::atomic<bool> m_bRecording{false};  // frames are being taken
    std::atomic<bool> m_bActive{false};     // armed: putSamples looks at its input
    std::atomic<bool> m_bOpenForWrite{false};
    std::atomic<bool> m_bPause{false};

    // The recording window in quarter notes of the master clock.
    std::atomic<double> autoStartPos{0.0};
    std::atomic<double> autoEndPos{0.0};
    // The end was passed, or the file took no more; the owner stops the recorder.
    std::atomic<bool> autoFinished{false};

    std::atomic<float> m_fPeakValue{0.0f};  // largest magnitude taken since arming

    float m_fBuffer[kRingFloats] = {};
    std::atomic<int> m_iBufferIndex{0};  // write index in floats (render thread), always even
    std::atomic<int> m_iReadIndex{0};    // read index of the drain (main thread)

    // The overview: per slot of 128 frames the extremes of the left channel.
    std::atomic<unsigned> m_iDisplayIndex{0};       // frames seen by the overview
    std::atomic<unsigned> m_iDisplayWriteIndex{0};  // current slot
    std::atomic<unsigned> m_iDisplayTotal{0};       // slots started
    std::atomic<float> m_fDisplayMax[kDisplaySlots] = {};
    std::atomic<float> m_fDisplayMin[kDisplaySlots] = {};
    std::atomic<unsigned> m_iDisplayFrame[kDisplaySlots] = {};  // m_TotalSamples when last written

  private:
    void _putForDisplay(float sample, uint32_t frame);
    void clearOverview();
    void drain();
    void writeRange(int from, int to);
    std::filesystem::path m_tempFolder;
    int m_tempFolderLock = -1;  // descriptor holding the folder's lock while the recorder lives
    std::filesystem::path m_tempFile;
    unsigned m_iBytesPerSample = 3;
    bool m_bWriteFailed = false;  // the take ended at a write that did not go through
};
