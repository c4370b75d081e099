#pragma once
// A JACK client of the tests: it listens to a program's audio output and can play a note into
// the program's MIDI input.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include <unistd.h>

#include <jack/jack.h>
#include <jack/midiport.h>

// A JACK client that listens to the app's output and can play a note into a MIDI port.
class Probe {
public:
    Probe() {
        jack_status_t status{};
        m_client = jack_client_open("morv-probe", JackNoStartServer, &status);
        if (!m_client) return;
        m_inL = jack_port_register(m_client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_inR = jack_port_register(m_client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_midiOut = jack_port_register(m_client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &Probe::process, this);
        jack_activate(m_client);
    }
    ~Probe() {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    bool ok() const { return m_client != nullptr; }

    // Connects the first two audio outputs and the MIDI input of the clients named `prefix`.
    bool connectTo(const std::string& prefix) {
        const char** audio = jack_get_ports(m_client, ("^" + prefix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        const char** midi = jack_get_ports(m_client, ("^" + prefix + ".*:" + prefix + "$").c_str(),
                                           JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        bool ok = audio && audio[0] && audio[1] && midi && midi[0];
        if (ok) {
            ok = jack_connect(m_client, audio[0], jack_port_name(m_inL)) == 0 &&
                 jack_connect(m_client, audio[1], jack_port_name(m_inR)) == 0 &&
                 jack_connect(m_client, jack_port_name(m_midiOut), midi[0]) == 0;
        }
        jack_free(audio);
        jack_free(midi);
        return ok && inTheGraph();
    }
    // Connects the MIDI output alone, to the MIDI input of the clients named `prefix`.
    bool connectMidiTo(const std::string& prefix) {
        const char** midi = jack_get_ports(m_client, ("^" + prefix + ".*:" + prefix + "$").c_str(),
                                           JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        const bool ok = midi && midi[0] && jack_connect(m_client, jack_port_name(m_midiOut), midi[0]) == 0;
        jack_free(midi);
        return ok && inTheGraph();
    }
    void sendNoteOn(uint8_t note, uint8_t velocity) {
        m_note = note;
        m_velocity = velocity;
        m_sendNote = true;
    }
    float takePeak() { return m_peak.exchange(0.0f); }

private:
    // The server takes a new connection into the graph it runs at a cycle after jack_connect
    // returns: a note sent before then goes nowhere (a loaded machine shows it).
    bool inTheGraph() {
        for (int i = 0; i < 400; ++i) {
            if (jack_port_connected(m_midiOut) > 0) return true;
            usleep(5000);
        }
        return false;
    }

    static int process(jack_nframes_t frames, void* self) {
        auto* probe = static_cast<Probe*>(self);
        float peak = probe->m_peak.load();
        for (jack_port_t* port : {probe->m_inL, probe->m_inR}) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                peak = std::max(peak, std::fabs(in[i]));
            }
        }
        probe->m_peak = peak;
        void* midi = jack_port_get_buffer(probe->m_midiOut, frames);
        jack_midi_clear_buffer(midi);
        if (probe->m_sendNote.exchange(false)) {
            const jack_midi_data_t bytes[3] = {0x90, probe->m_note, probe->m_velocity};
            jack_midi_event_write(midi, 0, bytes, 3);
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_inL = nullptr;
    jack_port_t* m_inR = nullptr;
    jack_port_t* m_midiOut = nullptr;
    std::atomic<bool> m_sendNote{false};
    std::atomic<uint8_t> m_note{0}, m_velocity{0};
    std::atomic<float> m_peak{0.0f};
};

