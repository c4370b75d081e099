#pragma once
// Writes zip archives entry by entry, hostile ones included (absolute names, "..", links),
// for the tests of the zip layer and of the app's import.
#include <sys/stat.h>

#include <string>

#include <zip.h>

class ZipWriter {
public:
    explicit ZipWriter(const std::string& path) : m_zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}
    ~ZipWriter() { close(); }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool ok() const { return m_zip != nullptr; }
    // A regular file, or with `mode` another Unix file type (S_IFLNK: the content is the target).
    bool add(const std::string& name, const std::string& content, unsigned mode = S_IFREG | 0644) {
        zip_fileinfo info{};
        info.external_fa = static_cast<uLong>(mode) << 16;
        if (zipOpenNewFileInZip4_64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, /*made by Unix, zip 2.0*/ (3 << 8) | 20, 0, 0) != ZIP_OK) {
            return false;
        }
        const bool written = content.empty() ||
                             zipWriteInFileInZip(m_zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK;
        return zipCloseFileInZip(m_zip) == ZIP_OK && written;
    }
    void close() {
        if (m_zip) zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }

private:
    zipFile m_zip;
};
