/*
 * Moves tagged binary values between callers and either a stdio file or a caller's memory buffer.
 * Typed reads end in _get and typed writes in _put, which check the mode and bounds and advance
 * m_uPosition only when the whole request went through. A stream has to be attached first, by an
 * open call or setMemory; until then the mode is -1 and both fail. The tag calls add one item of
 * lookahead, held in m_sItem and m_bNeedItem.
 */
#include "library/CUFile.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

// Stored values are the host's bytes; every platform this runs on is little-endian, and the
// files are little-endian throughout.
static_assert(std::endian::native == std::endian::little, "stored formats are little-endian");

namespace {
constexpr int kModeFile = 0;
constexpr int kModeMemory = 1;
}  // namespace

CUFile::CUFile() = default;

CUFile::~CUFile() {
    if (m_pFile) std::fclose(m_pFile);
}

// State is reset only after fopen succeeds, so a failed open leaves the stream as it was. Setting
// m_bNeedItem drops a tag still pending from earlier use.
bool CUFile::attachFile(const char* path, const char* mode) {
    if (!path) return false;
    FILE* f = std::fopen(path, mode);
    if (!f) return false;
    m_pFile = f;
    m_iMode = kModeFile;
    m_uPosition = 0;
    m_bNeedItem = true;
    m_bOpen = true;
    m_iStatus = 0;
    m_bWriteFailed = false;
    m_lMarker = 0;
    return true;
}

bool CUFile::open4read(const char* path) { return attachFile(path, "rb"); }

bool CUFile::open4write(const char* path) {
    if (attachFile(path, "wb")) return true;
    std::fprintf(stderr, "open4write: %s\n", std::strerror(errno));
    return false;
}

// The buffer stays the caller's and must outlive its use here, since only pointers into it are
// kept. A null buffer forces the size to 0, so remaining() gives 0, and leaves the stream closed
// with status 3.
void CUFile::setMemory(void* buffer, unsigned capacity) {
    m_iMode = kModeMemory;
    m_pBase = static_cast<unsigned char*>(buffer);
    m_pCursor = m_pBase;
    m_uSize = buffer ? capacity : 0;
    m_uPosition = 0;
    m_bNeedItem = true;
    m_bWriteFailed = false;
    m_lMarker = 0;
    m_bOpen = buffer != nullptr;
    m_iStatus = buffer ? 0 : 3;
}

bool CUFile::close() {
    bool ok = true;
    if (m_pFile) {
        // fclose flushes buffered output, so a full disk may show up only here. The result also
        // covers earlier writes: one dropped _put makes close() false even when fclose succeeds.
        ok = std::fclose(m_pFile) == 0;
        m_pFile = nullptr;
        if (!ok) m_bWriteFailed = true;
    }
    m_bOpen = false;
    return ok && !m_bWriteFailed;
}

uint64_t CUFile::remaining() const {
    if (m_iMode == kModeMemory) return m_uSize - m_uPosition;
    if (m_iMode == kModeFile && m_pFile) {
        struct stat st {};
        const long here = std::ftell(m_pFile);
        // A position past the size fstat reports, as can happen while written bytes still sit in
        // the stdio buffer, gives 0 instead of wrapping to a huge unsigned value. A 100-byte file
        // at offset 36 gives 64.
        if (here < 0 || ::fstat(::fileno(m_pFile), &st) != 0 || st.st_size < here) return 0;
        return static_cast<uint64_t>(st.st_size - here);
    }
    return 0;
}

void CUFile::setMarker() {
    if (m_iMode == kModeMemory) {
        m_lMarker = m_uPosition;
    } else {
        m_lMarker = m_pFile ? std::ftell(m_pFile) : 0;
    }
}

// Moves the stream only: m_bNeedItem and m_sItem are left alone, so a tag that was pending before
// the call is still pending after it.
void CUFile::rewind2Marker() {
    if (m_iMode == kModeMemory) {
        if (!m_pBase || m_lMarker < 0 || static_cast<uint64_t>(m_lMarker) > m_uSize) return;
        m_uPosition = static_cast<uint32_t>(m_lMarker);
        m_pCursor = m_pBase + m_uPosition;
    } else if (m_pFile) {
        const long here = std::ftell(m_pFile);
        if (std::fseek(m_pFile, static_cast<long>(m_lMarker), SEEK_SET) == 0 && here >= 0) {
            // The count goes back by the distance sought: marked at 100 and now at 160, it drops
            // by 60.
            m_uPosition -= static_cast<uint32_t>(here - m_lMarker);
        }
    }
}

bool CUFile::_get(unsigned char* buffer, unsigned n) {
    if (m_iMode == kModeMemory) {
        // Written as a subtraction so that a large n cannot wrap the bound.
        if (!m_pCursor || n > m_uSize - m_uPosition) return false;
        std::memcpy(buffer, m_pCursor, n);
        m_pCursor += n;
        m_uPosition += n;
        return true;
    }
    if (m_iMode == kModeFile && m_pFile) {
        const size_t got = std::fread(buffer, 1, n, m_pFile);
        if (got < n) {
            // Give back a partial read, as the memory stream does: nothing is consumed.
            if (got > 0) std::fseek(m_pFile, -static_cast<long>(got), SEEK_CUR);
            // When nothing was read, no seek has cleared the end-of-file flag, so it is cleared
            // here and a later read can try again.
            std::clearerr(m_pFile);
            return false;
        }
        m_uPosition += n;
        return true;
    }
    return false;
}

bool CUFile::_put(const unsigned char* data, unsigned n) {
    bool ok = false;
    if (m_iMode == kModeMemory) {
        // A write that does not fit is dropped whole; a later, smaller one may still fit.
        if (m_pCursor && n != 0 && n <= m_uSize - m_uPosition) {
            std::memcpy(m_pCursor, data, n);
            m_pCursor += n;
            m_uPosition += n;
            ok = true;
        } else {
            ok = (n == 0);
        }
    } else if (m_iMode == kModeFile && m_pFile) {
        ok = std::fwrite(data, 1, n, m_pFile) == n;
        if (ok) m_uPosition += n;
    }
    // Sticks until the next attach, so a saver can run through many writes and check once at the
    // end.
    if (!ok) m_bWriteFailed = true;
    return ok;
}

int CUFile::readItem() {
    if (!m_bNeedItem) return 1;
    unsigned char tag[4];
    if (_get(tag, 4)) {
        std::memcpy(m_sItem, tag, 4);
        m_sItem[4] = 0;
        m_bNeedItem = false;
        return 1;
    }
    std::memcpy(m_sItem, "EOF ", 5);
    return 0;
}

// A tag shorter than four characters is filled up with zeros: "AB" is stored as 'A', 'B', 0, 0. A
// null tag stores four zeros.
bool CUFile::writeItem(const char* tag) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (tag) std::memcpy(bytes, tag, strnlen(tag, 4));
    return _put(bytes, 4);
}

// Compares exactly four bytes, so `tag` must have at least four readable ones.
bool CUFile::itemIs(const char* tag) const { return tag && std::memcmp(m_sItem, tag, 4) == 0; }

bool CUFile::takeItem(const char* tag) {
    if (!readItem() || !itemIs(tag)) return false;
    m_bNeedItem = true;
    return true;
}

int CUFile::readInt() {
    int32_t v = 0;
    unsigned char b[4];
    if (_get(b, 4)) std::memcpy(&v, b, 4);
    return v;
}

bool CUFile::writeInt(int value) {
    const int32_t v = value;
    return _put(reinterpret_cast<const unsigned char*>(&v), 4);
}

float CUFile::readFloat() {
    float v = 0.0f;
    unsigned char b[4];
    if (_get(b, 4)) std::memcpy(&v, b, 4);
    return v;
}

bool CUFile::writeFloat(float value) { return _put(reinterpret_cast<const unsigned char*>(&value), 4); }

unsigned CUFile::readWord() {
    uint16_t v = 0;
    unsigned char b[2];
    if (_get(b, 2)) std::memcpy(&v, b, 2);
    return v;
}

// Keeps the low 16 bits: 65537 is stored as 1.
bool CUFile::writeWord(unsigned value) {
    const uint16_t v = static_cast<uint16_t>(value);
    return _put(reinterpret_cast<const unsigned char*>(&v), 2);
}

unsigned CUFile::readByte() {
    unsigned char b = 0;
    return _get(&b, 1) ? b : 0u;
}

bool CUFile::writeByte(unsigned value) {
    const unsigned char b = static_cast<unsigned char>(value);
    return _put(&b, 1);
}

int CUFile::readFixedString(char* buffer, unsigned capacity, int n) {
    if (!buffer || capacity == 0) return 0;
    if (n < 0 || static_cast<uint64_t>(n) > remaining()) {
        buffer[0] = 0;
        return 0;
    }
    const unsigned want = static_cast<unsigned>(n);
    // One byte is held back for the terminator: n = 128 with capacity 16 keeps 15 bytes, and the
    // other 113 are skipped in steps of 64 and 49.
    const unsigned keep = want < capacity ? want : capacity - 1;
    bool ok = _get(reinterpret_cast<unsigned char*>(buffer), keep);
    buffer[keep] = 0;
    // Skip what does not fit, so the following fields are read from the right place.
    unsigned char sink[64];
    for (unsigned left = want - keep; ok && left > 0;) {
        const unsigned step = left < sizeof(sink) ? left : static_cast<unsigned>(sizeof(sink));
        ok = _get(sink, step);
        left -= step;
    }
    return ok ? 1 : 0;
}

bool CUFile::writeFixedString(const char* data, int n) {
    if (n <= 0) return n == 0;
    if (!data) return false;
    return _put(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned>(n));
}

bool CUFile::writeFixedText(const std::string& text, int n) {
    if (n <= 0) return n == 0;
    std::string field(static_cast<size_t>(n), '\0');
    // copy stops at n bytes and adds no terminator: "Lead" in a field of 8 is followed by four
    // zeros, while a text of n bytes or more fills the field with no padding.
    text.copy(field.data(), static_cast<size_t>(n));
    return _put(reinterpret_cast<const unsigned char*>(field.data()), static_cast<unsigned>(n));
}

int CUFile::readStream(void* buffer, unsigned n) {
    if (!buffer) return 0;
    return _get(static_cast<unsigned char*>(buffer), n) ? 1 : 0;
}

bool CUFile::writeStream(const void* data, unsigned n) {
    if (!data) return n == 0;
    return _put(static_cast<const unsigned char*>(data), n);
}

std::unique_ptr<char[]> CUFile::readString(int* length) {
    const int len = readInt();
    // Set before the checks, so a caller that gets null can tell a length of 0 from a refused or
    // short string.
    if (length) *length = len;
    if (len <= 0 || static_cast<uint64_t>(len) > remaining()) return nullptr;
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(len)]);
    if (!text || !_get(reinterpret_cast<unsigned char*>(text.get()), static_cast<unsigned>(len))) return nullptr;
    return text;
}

int CUFile::readString(char* buffer, unsigned capacity) {
    const int len = readInt();
    if (len == 0) return 1;
    // The length is consumed by now, so after a refusal the stream stands on the string's first
    // byte.
    if (len < 0 || !buffer || static_cast<unsigned>(len) > capacity ||
        static_cast<uint64_t>(len) > remaining())
        return 0;
    return _get(reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned>(len)) ? 1 : 0;
}

bool CUFile::readString(std::string& out) {
    int len = 0;
    std::unique_ptr<char[]> text = readString(&len);
    if (!text) {
        out.clear();
        // An empty string comes back as null too; only a non-zero length means it was refused or
        // short.
        return len == 0;
    }
    // The stored bytes need not contain a zero, so the scan is bounded by len.
    out.assign(text.get(), strnlen(text.get(), static_cast<size_t>(len)));
    return true;
}

// "abc" is stored as the length 4, then 'a', 'b', 'c', 0.
bool CUFile::writeString(const std::string& text) {
    const unsigned n = static_cast<unsigned>(text.size()) + 1;  // with the terminating zero
    const bool ok = writeInt(static_cast<int>(n));
    return _put(reinterpret_cast<const unsigned char*>(text.c_str()), n) && ok;
}

// Stores the n bytes as given, with no zero added. Null data becomes a bare length of 0, which the
// readers take as an empty string.
bool CUFile::writeString(const char* data, unsigned n) {
    if (!data) return writeInt(0);
    const bool ok = writeInt(static_cast<int>(n));
    return _put(reinterpret_cast<const unsigned char*>(data), n) && ok;
}
