/*
 * Gives scrolling views their shared channel, page and size values, plus an engine pointer of
 * their own. The static accessors all go through state(), which looks up the current EditorContext
 * on every call, so a value set under one context is not seen under another.
 */
#include "editor/RootScrollView.h"

#include "editor/EditorImages.h"
#include "engine/iEngine.h"

namespace {
RootScrollViewState& state() {
    return EditorContext::current().rootScrollView;
}
}  // namespace

RootScrollView::RootScrollView(const QRectF& frame) : ScrollView(frame) {}

int RootScrollView::channel() {
    return state().channel;
}
void RootScrollView::setChannel(int channel) {
    state().channel = channel;
}
int RootScrollView::drumchannel() {
    return state().drumchannel;
}
void RootScrollView::setDrumchannel(int channel) {
    state().drumchannel = channel;
}
int RootScrollView::page() {
    return state().page;
}
void RootScrollView::setPage(int page) {
    state().page = page;
}
int RootScrollView::fxpage() {
    return state().fxpage;
}
void RootScrollView::setFXPage(int page) {
    state().fxpage = page;
}
float RootScrollView::uiwidth() {
    return state().uiwidth;
}
float RootScrollView::uiheight() {
    return state().uiheight;
}
void RootScrollView::setUiwidth(float width) {
    state().uiwidth = width;
}
void RootScrollView::setUiheight(float height) {
    state().uiheight = height;
}

void RootScrollView::setEngineAllSubviews(CEngine* engine) {
    m_engine = engine;
    // The view keeps the pointer itself first, then passes it down to its subviews.
    handEngineToSubviews(*this, engine);
}

QImage RootScrollView::loadImage(const QString& name) const {
    return loadEditorImage(name, false);
}

bool RootScrollView::isStateOnFor(int) {
    return state().channel == 0;
}

// Both arguments are ignored: even a call with false selects channel 0, after which isStateOnFor
// answers true. The channel changes without an engine too.
void RootScrollView::setStateFor(int, bool) {
    state().channel = 0;
    if (m_engine) m_engine->m_iPart = 0;
}
