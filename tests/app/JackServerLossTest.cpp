// A JACK server goes away while some of the program's JACK clients are busy (a loaded machine):
// they have not read the server's last message when another client of ours has, and the app then
// opens a client (its device retry). libjack frees every client of the old server at that open,
// the busy ones too, whose own notice of the loss never comes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <jack/jack.h>
#include <jack/thread.h>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/JackServerWatch.h"
#include "platform/audio/JackTransport.h"
#include "support/JackServer.h"

namespace {

bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Keeps the notification thread of chosen JACK clients busy, as a loaded machine may. libjack
// starts a client's notification thread first as the client opens (once another client keeps
// its message thread): it is learnt through libjack's thread creator, and made busy with a
// signal whose handler sleeps.
class BusyClients {
public:
    BusyClients() {
        struct sigaction action {};
        action.sa_handler = [](int) { nanosleep(&kBusyFor, nullptr); };
        sigaction(SIGUSR2, &action, &m_previous);
        jack_set_thread_creator(&BusyClients::create);
    }
    ~BusyClients() {
        jack_set_thread_creator(&pthread_create);
        sigaction(SIGUSR2, &m_previous, nullptr);
    }
    // The notification thread of the client `open` opens; 0 when none started.
    static pid_t notificationThreadOf(const std::function<void()>& open) {
        s_first = 0;
        s_started = 0;
        s_learning = true;
        open();
        s_learning = false;
        return s_first;
    }
    static void makeBusy(pid_t thread) { syscall(SYS_tgkill, getpid(), thread, SIGUSR2); }

private:
    struct Start {
        void* (*function)(void*);
        void* argument;
    };
    static int create(pthread_t* thread, const pthread_attr_t* attributes, void* (*function)(void*), void* argument) {
        if (!s_learning) return pthread_create(thread, attributes, function, argument);
        return pthread_create(thread, attributes, &BusyClients::run, new Start{function, argument});
    }
    // libjack cancels these threads wherever they are, so no frame of ours below them (this one,
    // the signal handler's) may keep a local in memory: the address sanitizer would find the
    // guard bytes around it still set when the thread ends.
    static void* run(void* start) {
        auto* s = static_cast<Start*>(start);
        void* (*const function)(void*) = s->function;
        void* const argument = s->argument;
        delete s;
        if (s_started.fetch_add(1) == 0) s_first = static_cast<pid_t>(syscall(SYS_gettid));
        return function(argument);
    }

    struct sigaction m_previous {};
    static inline std::atomic<bool> s_learning{false};
    static inline std::atomic<pid_t> s_first{0};
    static inline std::atomic<int> s_started{0};
    static constexpr timespec kBusyFor{1, 500'000'000};
};

class Silence : public morv::AudioOutput::Callback {
public:
    void renderAudio(float*, float*, uint32_t) override {}
};

// The app's stream was told of the loss first; the watch and the transport were busy. The
// transport took itself for connected and its close (at quit) read its freed client: the app
// crashed. The watch took the server for running.
TEST(JackServerLoss, ClientsToldLastKnowOfTheLossBeforeTheirClientsAreFreed) {
    JackServer server;
    if (!server.running()) GTEST_SKIP() << "no JACK server for this test: " << server.problem();
    // Keeps libjack's message thread (left to libjack's cleanup with the others).
    ASSERT_NE(jack_client_open("morv-first", JackNoStartServer, nullptr), nullptr);
    BusyClients busy;
    const pid_t watchThread = BusyClients::notificationThreadOf([] { ASSERT_TRUE(morv::jack::watchServer()); });
    auto transport = std::make_unique<morv::JackTransport>();
    const pid_t transportThread = BusyClients::notificationThreadOf([&] { ASSERT_TRUE(transport->connect()); });
    ASSERT_NE(watchThread, 0);
    ASSERT_NE(transportThread, 0);
    Silence silence;
    morv::AudioOutput output(silence);
    morv::AudioOutput::Config config;
    config.api = morv::AudioOutput::Api::Jack;
    config.connectToSystemOutput = false;
    ASSERT_TRUE(output.open(config)) << output.lastError();
    ASSERT_TRUE(output.start()) << output.lastError();

    BusyClients::makeBusy(watchThread);
    BusyClients::makeBusy(transportThread);
    server.stop();
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return output.failed(); }));
    output.close();
    // The device retry: no server, and libjack frees the clients of the old one.
    jack_client_t* retry = jack_client_open("morv-retry", JackNoStartServer, nullptr);
    EXPECT_EQ(retry, nullptr);

    EXPECT_FALSE(transport->available());
    EXPECT_FALSE(morv::jack::watchServer()) << "no server runs";
    transport.reset();  // closed at quit
}

}  // namespace
