#pragma once
// A scratch folder per test, removed afterwards. MORVALINE_HOME points into it while it
// lives, so nothing a test does reaches the user's real shared container.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morv-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
        if (const char* old = std::getenv("MORVALINE_HOME")) m_oldHome = old, m_hadHome = true;
        setenv("MORVALINE_HOME", (m_path / "container").c_str(), 1);
    }
    ~TempDir() {
        if (m_hadHome) setenv("MORVALINE_HOME", m_oldHome.c_str(), 1);
        else unsetenv("MORVALINE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path container() const { return m_path / "container"; }

private:
    std::filesystem::path m_path;
    std::string m_oldHome;
    bool m_hadHome = false;
};
