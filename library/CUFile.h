#pragma once
// CUFile: the tagged binary stream every stored format goes through.
//
// A stream writes and reads four-character item tags, 32-bit integers and floats, 16-bit
// words, bytes and strings, to a stdio file or to a caller's bounded memory buffer, in
// little-endian order with no padding. It has no framing of its own: an item is a tag
// followed by whatever its owner writes. What makes chunks optional is the pending tag:
// a tag that no reader claimed is offered again to the next reader.
//
// Reads never fail loudly: a value that is not there reads as zero and a missing tag as
// "EOF ". A short read consumes nothing, in a file just as in memory. Writes report
// failure, both per call and through writeFailed() for a whole save.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CUFile {
public:
    CUFile();
    virtual ~CUFile();
    CUFile(const CUFile&) = delete;
    CUFile& operator=(const CUFile&) = delete;

    // Attaching and detaching.
    bool open4read(const char* path);
    bool open4write(const char* path);
    void setMemory(void* buffer, unsigned capacity);
    // Closes an attached file (once); false when flushing a written file failed.
    bool close();

    bool isOpen() const { return m_bOpen; }
    int status() const { return m_iStatus; }
    // Bytes read or written since the stream was attached.
    uint32_t position() const { return m_uPosition; }
    // Bytes that a read could still take (what is left of the file or of the buffer).
    uint64_t remaining() const;
    // Set once any write of this stream was dropped or failed.
    bool writeFailed() const { return m_bWriteFailed; }

    // Markers: save the position and return to it later (file and memory mode).
    void setMarker();
    void rewind2Marker();

    // Items. readItem reads the next tag unless one is still pending.
    int readItem();
    bool writeItem(const char* tag);
    const char* item() const { return m_sItem; }
    bool itemIs(const char* tag) const;
    // Marks the current tag as consumed: the next readItem reads a new one.
    void consumeItem() { m_bNeedItem = true; }
    // The usual chunk-reader step: read the next tag and consume it when it is `tag`.
    // On a mismatch nothing is consumed and the tag stays pending.
    bool takeItem(const char* tag);

    // Values.
    int readInt();
    bool writeInt(int value);
    float readFloat();
    bool writeFloat(float value);
    unsigned readWord();
    bool writeWord(unsigned value);
    unsigned readByte();
    bool writeByte(unsigned value);

    // Fixed strings: exactly n bytes. The reader keeps at most capacity - 1 of them in
    // `buffer` and always terminates it (also when the read fails); the n bytes are taken
    // from the stream either way, so the fields behind stay in step.
    int readFixedString(char* buffer, unsigned capacity, int n);
    bool writeFixedString(const char* data, int n);
    // A text field of n bytes: the text's bytes, then zeros up to n (cut at n bytes).
    bool writeFixedText(const std::string& text, int n);

    int readStream(void* buffer, unsigned n);
    bool writeStream(const void* data, unsigned n);

    // Counted strings: a signed 32-bit length L, then L bytes. A length that is negative or
    // larger than what remains of the stream is refused before anything is allocated.
    // readString() returns null for L = 0 or a refused or short string; `length` gets L.
    std::unique_ptr<char[]> readString(int* length = nullptr);
    // Reads into the caller's buffer of `capacity` bytes; a string that does not fit is
    // refused (returns 0) without touching the buffer. L = 0 succeeds with the buffer as
    // it was. No terminator is added: it is whatever the writer stored.
    int readString(char* buffer, unsigned capacity);
    // Convenience: a counted string as text (up to its first zero); false when refused.
    bool readString(std::string& out);
    bool writeString(const std::string& text);
    bool writeString(const char* data, unsigned n);

private:
    bool _get(unsigned char* buffer, unsigned n);
    bool _put(const unsigned char* data, unsigned n);
    bool attachFile(const char* path, const char* mode);

    bool m_bOpen = false;
    int m_iMode = -1;  // 0 stdio file, 1 memory buffer
    FILE* m_pFile = nullptr;
    unsigned char* m_pBase = nullptr;
    unsigned char* m_pCursor = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uPosition = 0;
    bool m_bNeedItem = true;
    char m_sItem[5] = {0, 0, 0, 0, 0};
    int64_t m_lMarker = 0;
    int m_iStatus = 0;
    bool m_bWriteFailed = false;
};
