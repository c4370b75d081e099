#pragma once
// What the arpeggio library asks of the engine that holds it.
class CIPolyArpeggiator;

class ArpeggioLibraryHost {
  public:
    virtual ~ArpeggioLibraryHost() = default;
    // The timbre being edited (the synth's currentTimbre: 0 = A, 1 = B).
    virtual int currentTimbre() const = 0;
    // The arpeggiator of the edited part (part slot rrprog + currentTimbre); null when there
    // is none.
    virtual CIPolyArpeggiator* editedArpeggiator() = 0;
    // The editor's refresh, posted to the main queue.
    virtual void postUpdateView() = 0;
};
