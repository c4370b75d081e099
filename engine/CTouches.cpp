/*
 * Looks touches up by handle in a list, whose iterators stay valid while other touches come and
 * go, so a selected touch can be kept as an iterator. A view calls trackTouch first; the calls on
 * the selected touch then work without another search.
 */
#include "engine/CTouches.h"

#include <algorithm>

std::list<CTouches::CTouch>::iterator CTouches::find(TouchHandle touch) {
    return std::find_if(m_Touches.begin(), m_Touches.end(),
                        [touch](const CTouch& t) { return t.touch == touch; });
}

std::list<CTouches::CTouch>::const_iterator CTouches::find(TouchHandle touch) const {
    return std::find_if(m_Touches.begin(), m_Touches.end(),
                        [touch](const CTouch& t) { return t.touch == touch; });
}

int CTouches::insertTouch(int x, int y, TouchHandle touch, int note, int kind, bool first) {
    // Rebuilt from the list on each insert, so erasing a key touch is enough to free its number.
    // With key touches on 1 and 3, the new touch gets 2.
    bool taken[kMaxFingers + 1] = {};
    for (const CTouch& t : m_Touches)
        if (t.kind == kKindKey && t.finger >= 1 && t.finger <= kMaxFingers) taken[t.finger] = true;

    int finger = lastfinger;
    for (int f = 1; f <= kMaxFingers; ++f) {
        if (!taken[f]) {
            finger = f;
            lastfinger = f;
            break;
        }
    }
    m_Touches.push_back(CTouch{touch, x, y, note, kind, finger, first});
    return finger;
}

bool CTouches::deleteTouch(TouchHandle touch, int& note, int& kind) {
    const auto it = find(touch);
    if (it == m_Touches.end()) {
        note = -1;
        kind = -1;
        return false;
    }
    // Copied out before the erase, which invalidates the iterator.
    selectedFinger = it->finger;
    note = it->note;
    kind = it->kind;
    // Dropped whichever touch is removed, so a remaining touch must be tracked again.
    m_bSelectedTouch = false;
    m_Touches.erase(it);
    return true;
}

bool CTouches::trackTouch(TouchHandle touch) {
    const auto it = find(touch);
    m_bSelectedTouch = it != m_Touches.end();
    if (!m_bSelectedTouch) return false;
    m_SelectedTouch = it;
    selectedFinger = it->finger;
    return true;
}

bool CTouches::isFirstTouch(TouchHandle touch) const {
    const auto it = find(touch);
    return it != m_Touches.end() && it->first;
}

bool CTouches::getSelectedInitialPosition(int& x, int& y, int& note, int& kind) const {
    // The outputs keep their old values here, unlike in deleteTouch.
    if (!m_bSelectedTouch) return false;
    x = m_SelectedTouch->x;
    y = m_SelectedTouch->y;
    note = m_SelectedTouch->note;
    kind = m_SelectedTouch->kind;
    return true;
}

void CTouches::changeAttributesSelected(int note, int kind) {
    if (!m_bSelectedTouch) return;
    m_SelectedTouch->note = note;
    // Changing the kind to or from kKindKey decides whether the next insertTouch sees this finger
    // as taken.
    m_SelectedTouch->kind = kind;
}

void CTouches::changeInitialPositionSelected(int x, int y) {
    if (!m_bSelectedTouch) return;
    m_SelectedTouch->x = x;
    m_SelectedTouch->y = y;
}
