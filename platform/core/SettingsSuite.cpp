/*
 * Answers from an in-memory JSON object that is checked against the file's time and size before
 * each use. Reads and writes of keys take m_mutex, then call reloadIfChanged(); writes change the
 * object and call save(). Both helpers expect the lock to be held. It is not recursive, so
 * integer() and boolean() go through number() without locking themselves.
 */
#include "platform/core/SettingsSuite.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"

namespace morv {

namespace fs = std::filesystem;
using nlohmann::json;

SettingsSuite& SettingsSuite::shared() {
    static SettingsSuite suite(sharedContainer() / "settings.json");
    return suite;
}

SettingsSuite::SettingsSuite(fs::path file) : m_file(std::move(file)) {}

void SettingsSuite::reloadIfChanged() {
    std::error_code ec;
    // Taken before the file is read: if the file is replaced meanwhile, the older stamp no longer
    // matches and the next call loads it again.
    const auto stamp = fs::last_write_time(m_file, ec);
    if (ec) return;  // no file yet: keep what we have
    const uintmax_t size = fs::file_size(m_file, ec);
    if (ec || (m_loadedOnce && stamp == m_loadedStamp && size == m_loadedSize)) return;
    std::ifstream in(m_file, std::ios::binary);
    json parsed = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) {
        m_values = std::move(parsed);
    } else {
        logLine("settings: %s is not a JSON object, ignored\n", m_file.c_str());
    }
    // Recorded for a rejected file too, so it is parsed and logged once per change instead of on
    // every read.
    m_loadedStamp = stamp;
    m_loadedSize = size;
    m_loadedOnce = true;
}

double SettingsSuite::number(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    auto it = m_values.find(key);
    if (it == m_values.end()) return 0.0;
    if (it->is_number()) {
        const double v = it->get<double>();
        return std::isfinite(v) ? v : 0.0;
    }
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    return 0.0;
}

int SettingsSuite::integer(const std::string& key) {
    const double v = number(key);
    // Out-of-range values clamp instead of overflowing the conversion.
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // Truncates towards zero: 2.9 reads as 2, -2.9 as -2.
    return static_cast<int>(v);
}

bool SettingsSuite::boolean(const std::string& key) { return number(key) != 0.0; }

std::string SettingsSuite::text(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    auto it = m_values.find(key);
    return (it != m_values.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

bool SettingsSuite::has(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    return m_values.contains(key);
}

bool SettingsSuite::store(const std::string& key, json value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    // The reload has to come first because save() writes the whole object: keys the other program
    // added since would be lost.
    m_values[key] = std::move(value);
    return save();
}

bool SettingsSuite::setNumber(const std::string& key, double value) {
    // JSON has no NaN or infinity, so these are stored as 0.
    return store(key, std::isfinite(value) ? json(value) : json(0.0));
}
bool SettingsSuite::setInteger(const std::string& key, int value) { return store(key, json(value)); }
bool SettingsSuite::setBoolean(const std::string& key, bool value) { return store(key, json(value)); }
bool SettingsSuite::setText(const std::string& key, const std::string& value) { return store(key, json(value)); }

bool SettingsSuite::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    m_values.erase(key);
    return save();
}

bool SettingsSuite::save() {
    ensureFolder(m_file.parent_path());
    // The replace handler swaps invalid UTF-8 for U+FFFD; the default one would throw.
    const std::string text = m_values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (!writeFileAtomically(m_file, text)) {
        logLine("settings: cannot write %s\n", m_file.c_str());
        return false;
    }
    std::error_code ec;
    // Remembering our own write spares the next read a reload.
    m_loadedStamp = fs::last_write_time(m_file, ec);
    m_loadedSize = text.size();
    m_loadedOnce = true;
    return true;
}

}  // namespace morv
