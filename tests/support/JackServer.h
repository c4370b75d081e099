#pragma once
// A JACK server on the dummy driver for one test: started under a name of its own (so it never
// meets a server of the machine or of another test run) and stopped again by the destructor.
// Clients of this process find it through JACK_DEFAULT_SERVER.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>

extern char** environ;

class JackServer {
public:
    explicit JackServer(unsigned rate = 48000, unsigned period = 256) : m_rate(rate), m_period(period) {
        m_name = "morv-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        start();
    }
    // Starts the server (again, after stop()) under the same name, at `rate` (0: the rate it had);
    // true once it takes clients.
    bool start(unsigned rate = 0) {
        if (m_pid != 0) return running();
        if (rate != 0) m_rate = rate;
        m_problem.clear();
        const std::string jackd = findJackd();
        if (jackd.empty()) {
            m_problem = "jackd is not installed";
            return false;
        }
        std::vector<std::string> args = {jackd, "-n", m_name, "--no-realtime", "-d", "dummy", "-r",
                                         std::to_string(m_rate), "-p", std::to_string(m_period)};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = spawnTiedToThisProcess(jackd.c_str(), argv.data());
        if (m_pid == 0) {
            m_problem = "jackd could not be started";
            return false;
        }
        if (!waitUntilUp()) m_problem = "the JACK server on the dummy driver did not come up";
        return running();
    }
    ~JackServer() {
        stop();
        removeLeftovers();
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool running() const { return m_problem.empty() && m_pid != 0; }
    // Why the server is not there (empty while it runs).
    const std::string& problem() const { return m_problem; }
    const std::string& name() const { return m_name; }

    void stop() {
        if (m_pid == 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }

private:
    // Starts the server so that it ends with this process: a test that aborts (a sanitizer
    // report, a timeout's kill) never runs the destructor, and a server left running counts
    // against JACK's limit of servers on the machine, which makes later JACK tests skip. Only
    // calls that are safe after fork() in a process with threads run in the child. The parent
    // death signal goes with the thread that forks; the tests keep their server on the thread
    // that made it.
    static pid_t spawnTiedToThisProcess(const char* path, char* const* argv) {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) return 0;
        if (pid == 0) {
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            execve(path, argv, environ);
            _exit(127);
        }
        return pid;
    }

    // A server stopped while clients were still open on it (the app keeps clients of a server
    // that went away, and the process's own clients are open when the test ends) leaves their
    // semaphores and its socket in /dev/shm. The name is this process's own, so they are ours.
    void removeLeftovers() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
            const std::string file = entry.path().filename().string();
            const bool ours = file.rfind("jack_" + m_name + "_", 0) == 0 ||
                              file.find("_" + m_name + "_") != std::string::npos;
            if (ours && file.rfind("jack", 0) == 0) std::filesystem::remove(entry.path(), error);
        }
    }

    static std::string findJackd() {
        for (const char* path : {"/usr/bin/jackd", "/usr/local/bin/jackd"}) {
            if (access(path, X_OK) == 0) return path;
        }
        return {};
    }

    bool waitUntilUp() {
        jack_set_error_function([](const char*) {});  // "cannot connect" while it starts is expected
        jack_set_info_function([](const char*) {});
        for (int i = 0; i < 100; ++i) {
            jack_status_t status{};
            if (jack_client_t* client = jack_client_open("morv-probe-up", JackNoStartServer, &status)) {
                // The server takes clients a moment before its driver's ports are there.
                const char** ports = jack_get_ports(client, "^system:playback_", nullptr, 0);
                const bool ready = ports && ports[0] && ports[1];
                jack_free(ports);
                jack_client_close(client);
                if (ready) return true;
            }
            int exitStatus = 0;
            if (waitpid(m_pid, &exitStatus, WNOHANG) == m_pid) {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    unsigned m_rate;
    unsigned m_period;
    std::string m_name;
    std::string m_problem;
    pid_t m_pid = 0;
};
