#pragma once
// CTouches: the active touches of an on-screen keyboard view, in the order they began.
//
// Each touch remembers the key it plays, where it started and a finger number 1..10 that
// stays with it while it lasts, so a view can tell which finger slides or lifts. A touch is
// the platform's touch object, kept only as an opaque handle and never dereferenced.
// Used on the main thread only, by the view that owns it.
#include <list>

class CTouches {
public:
    using TouchHandle = const void*;

    // Kind of a touch on a piano key; only such touches hold on to their finger number.
    static constexpr int kKindKey = 3;
    static constexpr int kMaxFingers = 10;

    struct CTouch {
        TouchHandle touch;
        int x;
        int y;
        int note;
        int kind;
        int finger;
        bool first;
    };

    // Adds a touch and returns its finger number: the lowest that no key touch holds, or,
    // when all ten are taken, the number given last.
    int insertTouch(int x, int y, TouchHandle touch, int note, int kind, bool first);
    // Removes the touch, handing out its note and kind (-1 for both when it is unknown).
    bool deleteTouch(TouchHandle touch, int& note, int& kind);
    // Selects the touch for the calls below; false, with nothing selected, when unknown.
    bool trackTouch(TouchHandle touch);
    bool isFirstTouch(TouchHandle touch) const;
    bool getSelectedInitialPosition(int& x, int& y, int& note, int& kind) const;
    void changeAttributesSelected(int note, int kind);
    void changeInitialPositionSelected(int x, int y);

    bool empty() const { return m_Touches.empty(); }
    int size() const { return static_cast<int>(m_Touches.size()); }

    bool m_bSelectedTouch = false;
    int lastfinger = 0;
    int selectedFinger = 0;

private:
    std::list<CTouch>::iterator find(TouchHandle touch);
    std::list<CTouch>::const_iterator find(TouchHandle touch) const;

    std::list<CTouch> m_Touches;
    // Valid only while m_bSelectedTouch is set; every removal clears the selection first.
    std::list<CTouch>::iterator m_SelectedTouch;
};
