#pragma once
// The object the engine reports to: the plugin's view controller or the app's main view
// controller. Every message has a do-nothing default, so a controller that has nothing to
// say to one of them (the plugin has no recording dialog, for example) simply ignores it.
// The engine sends these only from the main queue.
#include <cstdint>
#include <string>

class EngineViewDelegate {
public:
    virtual ~EngineViewDelegate() = default;

    virtual void updateView() {}
    virtual void newPresetView() {}
    virtual void notifyView(int /*what*/) {}
    virtual void saveRecord() {}
    // Gestures of the editor's controls: event type 1 starts a touch, 0 a value change, 2 ends it.
    virtual void updateParam(int /*id*/, float /*value*/, uint64_t /*hostTime*/, int /*eventType*/) {}
    virtual void updateXYParam(int /*id*/, float /*x*/, float /*y*/, uint64_t /*hostTime*/, int /*eventType*/) {}
    virtual bool isMenuItemSelected(int /*row*/, int /*menu*/) { return false; }
    virtual void menuItemSelected(int /*value*/, int /*parameterId*/) {}
    virtual std::string getSelectedItemStringFromMenu(int /*menu*/) { return {}; }
    // The whole current view again (the engine changed much, or a dialog closed).
    virtual void updateCurrentView() {}
    // A nudge to redraw at the next display tick; the argument is not used.
    virtual void updateViewFromEngine(int /*what*/) {}
    // The delay's tap tempo proposes a tempo to the network session (the app only).
    virtual void proposeLinkTempo(double /*bpm*/) {}
    // The load text the views show.
    virtual std::string GetCPULoad() { return "-.-"; }
    // Notes played on the on-screen keys, passed on to a MIDI output where a program has one.
    virtual void sendMIDINoteOn(int /*note*/, int /*velocity*/) {}
    virtual void sendMIDINoteOff(int /*note*/, int /*velocity*/) {}
    // Whether MIDI comes in as MPE (every channel a voice of its own).
    virtual bool activeMPE() { return false; }
};
