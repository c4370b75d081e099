#include "platform/zip/ZipArchive.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include <unzip.h>
#include <zip.h>

#include "platform/core/AtomicFile.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxComponentBytes = 255;
constexpr size_t kMaxNameBytes = 4096;
// One entry may not fill the disk: no sound, arpeggio or wavetable comes near this.
constexpr uint64_t kMaxEntryBytes = 256ull << 20;
// "Version made by": the host system in the high byte (3 = Unix), zip version 2.0 below.
constexpr uLong kUnixHost = 3;
constexpr uLong kMadeByUnix = (kUnixHost << 8) | 20;

std::vector<std::string> components(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        parts.push_back(name.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

bool isSpecialFile(const unz_file_info64& info) {
    if ((info.version >> 8) != kUnixHost) return false;
    const mode_t mode = static_cast<mode_t>(info.external_fa >> 16);
    const mode_t type = mode & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// Every existing part of the path below `root` must be a real folder (no link, no file).
bool pathStaysInside(const fs::path& root, const std::vector<std::string>& folders) {
    fs::path at = root;
    for (const std::string& part : folders) {
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || status.type() == fs::file_type::not_found) return true;  // made from here on
        if (status.type() != fs::file_type::directory) return false;
    }
    return true;
}

bool extractCurrent(unzFile zip, const fs::path& target, uint64_t size) {
    if (size > kMaxEntryBytes) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const fs::path temporary = temporarySiblingOf(target);
    bool ok = true;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        ok = static_cast<bool>(out);
        char buffer[16384];
        uint64_t total = 0;
        while (ok) {
            const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
            if (n < 0) ok = false;
            if (n <= 0) break;
            total += static_cast<uint64_t>(n);
            if (total > kMaxEntryBytes) ok = false;
            else out.write(buffer, n);
        }
        ok = ok && static_cast<bool>(out);
    }
    // Closing checks the entry's CRC: a damaged entry is not committed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    return commitTemporary(temporary, target);
}

}  // namespace

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/') return false;
    for (unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7F || ch == '\\') return false;
    }
    std::vector<std::string> parts = components(name);
    if (name.back() == '/') parts.pop_back();  // a folder entry
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == ".." || part.size() > kMaxComponentBytes) return false;
    }
    // "C:" at the start would be a drive on the systems the archive may come from.
    return !(parts.front().size() >= 2 && parts.front()[1] == ':');
}

UnzipReport unzipArchive(const fs::path& archive, const fs::path& destination, const std::string& requiredPrefix) {
    UnzipReport report;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return report;
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (!fs::is_directory(destination)) {
        unzClose(zip);
        return report;
    }
    report.opened = true;
    int status = unzGoToFirstFile(zip);
    for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char rawName[kMaxNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) {
            report.failed.emplace_back("(unreadable entry)");
            break;
        }
        // minizip fills the whole buffer and leaves out the terminating zero when the stored name
        // is longer than the buffer, so the name is taken by length, never read up to a zero.
        const bool tooLong = info.size_filename > kMaxNameBytes;
        const std::string name(rawName, tooLong ? kMaxNameBytes : static_cast<size_t>(info.size_filename));
        if (tooLong) {
            report.refused.push_back(name);
            continue;
        }
        const bool outsidePrefix = name.compare(0, requiredPrefix.size(), requiredPrefix) != 0;
        if (outsidePrefix || !isSafeEntryName(name) || isSpecialFile(info)) {
            report.refused.push_back(name);
            continue;
        }
        std::vector<std::string> parts = components(name);
        const bool isFolder = name.back() == '/';
        if (isFolder) parts.pop_back();
        std::vector<std::string> folders(parts.begin(), isFolder ? parts.end() : parts.end() - 1);
        if (!pathStaysInside(destination, folders)) {
            report.refused.push_back(name);
            continue;
        }
        fs::path target = destination;
        for (const std::string& part : parts) target /= part;
        const fs::path folder = isFolder ? target : target.parent_path();
        fs::create_directories(folder, ec);
        if (!fs::is_directory(fs::symlink_status(folder, ec))) {
            report.failed.push_back(name);
            continue;
        }
        if (isFolder) continue;
        if (fs::is_directory(fs::symlink_status(target, ec)) || !extractCurrent(zip, target, info.uncompressed_size)) {
            report.failed.push_back(name);
            continue;
        }
        ++report.filesWritten;
    }
    // The walk stopping on anything but the end of the list means a damaged index: the entries
    // after it were never seen, so the archive did not unpack whole. (UNZ_OK here is the unreadable
    // entry above, already reported.)
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) {
        report.failed.emplace_back("(damaged archive index)");
    }
    unzClose(zip);
    return report;
}

namespace {

bool addFile(zipFile zip, const fs::path& file, const std::string& entry) {
    zip_fileinfo info{};
    info.external_fa = (static_cast<uLong>(S_IFREG | 0644) << 16);
    if (zipOpenNewFileInZip4_64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                kMadeByUnix, 0, 1) != ZIP_OK) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    bool ok = static_cast<bool>(in);
    char buffer[16384];
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        if (n > 0 && zipWriteInFileInZip(zip, buffer, static_cast<unsigned>(n)) != ZIP_OK) ok = false;
    }
    if (in.bad()) ok = false;
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

}  // namespace

bool zipFolder(const fs::path& folder, const fs::path& archive, const ZipProgress& progress) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    // The files first, so that progress can tell how far along the zip is.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (status.type() == fs::file_type::regular) files.push_back(it->path());  // links and folders are not entries
    }
    if (ec) return false;
    const fs::path temporary = temporarySiblingOf(archive);
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        const std::string entry = fs::relative(files[i], folder, ec).generic_string();
        if (ec || !addFile(zip, files[i], entry)) ok = false;
        if (ok && progress && !progress(i + 1, files.size())) ok = false;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (!ok) {
        fs::remove(temporary, ec);
        return false;
    }
    return commitTemporary(temporary, archive);
}

bool copyFolderWithoutLinks(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(source, ec))) return false;
    fs::create_directories(destination, ec);
    if (ec) return false;
    bool ok = true;
    // The iterator does not descend into linked folders; linked files are skipped below.
    for (auto it = fs::recursive_directory_iterator(source, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const fs::path target = destination / fs::relative(it->path(), source, ec);
        if (ec) break;
        if (status.type() == fs::file_type::directory) {
            fs::create_directory(target, ec);
            if (ec) ok = false;
        } else if (status.type() == fs::file_type::regular) {
            if (!fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec)) {
                // A copy that stopped part way is gone, not passed on as the whole file.
                ok = false;
                std::error_code removed;
                fs::remove(target, removed);
            }
        }
        ec.clear();
    }
    return ok && !ec;
}

}  // namespace morv
