#pragma once
// The settings both programs share: one JSON object in "settings.json" of the shared
// container. A missing key reads as 0 (false, empty text). Every write saves the whole
// file atomically; reads pick up a file that the other program changed since.
// Not for the render thread: it locks and does file I/O.
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace morv {

class SettingsSuite {
public:
    // The suite of the shared container.
    static SettingsSuite& shared();
    explicit SettingsSuite(std::filesystem::path file);

    double number(const std::string& key);
    int integer(const std::string& key);
    bool boolean(const std::string& key);
    std::string text(const std::string& key);
    bool has(const std::string& key);

    // Each returns false when the file could not be written (the value is kept in memory).
    bool setNumber(const std::string& key, double value);
    bool setInteger(const std::string& key, int value);
    bool setBoolean(const std::string& key, bool value);
    bool setText(const std::string& key, const std::string& value);
    bool remove(const std::string& key);

    const std::filesystem::path& file() const { return m_file; }

private:
    void reloadIfChanged();
    bool store(const std::string& key, nlohmann::json value);
    bool save();

    std::filesystem::path m_file;
    std::mutex m_mutex;
    nlohmann::json m_values = nlohmann::json::object();
    std::filesystem::file_time_type m_loadedStamp{};
    uintmax_t m_loadedSize = 0;
    bool m_loadedOnce = false;
};

}  // namespace morv
