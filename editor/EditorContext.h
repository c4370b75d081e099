#pragma once
// EditorContext: the interface state that every view of one editor window shares.
//
// RootView and RootScrollView read and write these through their class-wide accessors.
// Each window owns its own context (several plugin instances live in one host process),
// and the canvas makes it current while it works for that window.
#include "platform/ui/UiContext.h"

struct RootViewState {
    int channel = 0;      // editor channel: keyboard offset index and MIDI channel of the keyboards
    int drumchannel = 0;  // kept for subclasses
    bool midiEdit = false;
    int page = 0;
    int fxpage = 0;
    float uiwidth = 0.0f;
    float uiheight = 0.0f;
    float uiscale = 0.0f;  // uiwidth / 1024
};

// The scrolling views keep values of their own, apart from RootView's.
struct RootScrollViewState {
    int channel = 0;
    int drumchannel = 0;
    int page = 0;
    int fxpage = 0;
    float uiwidth = 0.0f;
    float uiheight = 0.0f;
};

class EditorContext : public morv::ui::UiContext {
  public:
    RootViewState rootView;
    RootScrollViewState rootScrollView;

    // The current window's context; outside any window, one context for the process.
    static EditorContext& current();
};
