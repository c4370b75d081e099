#pragma once
// The audio hub's sender ports. Linux has no such hub: this layer keeps the app's calls and
// reports, always, that no hub is there: never connected, in no session, never muted.
namespace morv {

class HubPorts {
public:
    bool connected() const { return false; }
    bool memberOfSession() const { return false; }
    bool muted() const { return false; }
    bool instrumentPortConnected() const { return false; }
    bool generatorPortConnected() const { return false; }
    bool instrumentPortMuted() const { return false; }
};

}  // namespace morv
