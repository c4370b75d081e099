#pragma once
// Small helpers of the library tests: whole-file bytes, and a disk that fails on purpose.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace libtest {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts how often a folder is opened for reading (a listing opens it once).
class FolderReads {
  public:
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;
    explicit FolderReads(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~FolderReads() { ::close(m_fd); }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
                const auto* event = reinterpret_cast<inotify_event*>(p);
                // The folder's own opens only; a close between two opens keeps them apart.
                if (event->len == 0 && (event->mask & IN_OPEN)) ++m_opens;
            }
        return m_opens;
    }

  private:
    int m_fd;
    int m_opens = 0;
};

// Files left in `folder` whose names hold ".tmp." (an unfinished save).
inline int temporariesIn(const fs::path& folder) {
    int count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".tmp.") != std::string::npos) ++count;
    return count;
}

// While it lives, no file of this process can grow past `bytes`: writes fail as on a full
// disk, for root too (SIGXFSZ is ignored so the write reports the error instead).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_previousAction);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    bool active() const { return m_active; }

  private:
    rlimit m_previous{};
    struct sigaction m_previousAction {};
    bool m_active = false;
};

// The ways a test makes a save fail: a file size limit, a read-only folder (which does not
// stop root), or a file standing where the save needs a folder.
enum class DiskFault { FileSizeLimit, ReadOnlyFolder, FileInPlaceOfFolder };

inline const char* nameOf(DiskFault fault) {
    switch (fault) {
        case DiskFault::FileSizeLimit:
            return "file size limit";
        case DiskFault::ReadOnlyFolder:
            return "read-only folder";
        case DiskFault::FileInPlaceOfFolder:
            return "file in place of folder";
    }
    return "";
}

}  // namespace libtest
