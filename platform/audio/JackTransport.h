#pragma once
// JACK transport: the shared play, stop and position of every program on a JACK server. The
// app's transport panel drives it when a JACK server runs; without one it reports unavailable.
// Main thread; it opens its own small JACK client (no ports) and never starts a server.
#include <cstdint>
#include <string>

typedef struct _jack_client jack_client_t;

namespace morv {

class JackTransport {
public:
    JackTransport() = default;
    ~JackTransport();
    JackTransport(const JackTransport&) = delete;
    JackTransport& operator=(const JackTransport&) = delete;

    // Connects when a server runs; true when connected (also when it already was).
    bool connect(const std::string& clientName = "Morvaline transport");
    void disconnect();
    // Connected to a server that is still there.
    bool available() const;

    bool isPlaying() const;
    void play();
    void stop();
    void togglePlay();
    void rewind();
    uint64_t positionFrames() const;
    unsigned frameRate() const;

private:
    bool lostServer() const;

    jack_client_t* m_client = nullptr;
    uint32_t m_shutdowns = 0;  // the JACK server shutdowns counted when it connected
};

}  // namespace morv
