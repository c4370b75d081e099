#pragma once
// ViewNotifications: named notes between editor views that do not know each other. The
// harmonics editor posts "GUIWave" or "GUIShape" after it rebuilt a wave or the shaper
// curve; every wave, shape and wavetable display observes them, from any sender, and redraws.
//
// Main thread only. An observer is known by an owner pointer and removes itself (all its
// names at once) before it goes; a callback may add or remove observers while a post runs.
#include <functional>
#include <string>
#include <vector>

class ViewNotifications {
  public:
    static constexpr const char* kWave = "GUIWave";
    static constexpr const char* kShape = "GUIShape";

    using Callback = std::function<void(const void* sender)>;

    // The one centre of the process (several editor windows may share it: a note from one
    // only makes the others redraw too).
    static ViewNotifications& defaultCenter();

    void addObserver(const void* owner, const std::string& name, Callback callback);
    void removeObserver(const void* owner);
    // Calls every observer of the name, in the order they registered.
    void post(const std::string& name, const void* sender);
    int observerCount(const std::string& name) const;

  private:
    struct Entry {
        const void* owner;
        std::string name;
        Callback callback;
        unsigned long serial;
    };
    std::vector<Entry> m_entries;
    unsigned long m_nextSerial = 1;
};
