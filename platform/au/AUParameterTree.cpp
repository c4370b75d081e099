/*
 * Finds a parameter by scanning the flat list, then passes the access on to the implementor's
 * callbacks. A write is kept in the list too, but a read prefers the provider's answer.
 */
#include "platform/au/AUParameterTree.h"

#include <algorithm>
#include <cstdio>

const AUParameter* AUParameterTree::parameterWithAddress(uint64_t address) const {
    for (const AUParameter& p : m_children)
        if (p.address == address) return &p;
    return nullptr;
}

AUParameter* AUParameterTree::find(uint64_t address) {
    return const_cast<AUParameter*>(parameterWithAddress(address));
}

void AUParameterTree::setValue(uint64_t address, float value, Token originator) {
    AUParameter* p = find(address);
    if (!p) return;
    // Stored before any callback runs, so the value observer already sees the new value in the
    // parameter it is given.
    p->value = value;
    if (m_valueObserver) m_valueObserver(*p, value);
    // Tokens start at 1, so the default originator 0 matches no observer and all are told.
    // Observers must not add or remove observers from in here: the loop is walking that vector.
    for (const Registered& r : m_observers)
        if (r.token != originator) r.observer(address, value);
}

float AUParameterTree::value(uint64_t address) const {
    const AUParameter* p = parameterWithAddress(address);
    if (!p) return 0.0f;
    return m_valueProvider ? m_valueProvider(*p) : p->value;
}

void AUParameterTree::stringFromValue(uint64_t address, const float* value, char* buf, size_t capacity) const {
    if (!buf || capacity == 0) return;
    const AUParameter* p = parameterWithAddress(address);
    if (!p || !m_stringFromValue) {
        std::snprintf(buf, capacity, "?");
        return;
    }
    buf[0] = 0;
    m_stringFromValue(*p, value, buf, capacity);
    // Ends the text even if the callback filled the whole buffer: a capacity of 8 leaves at most 7
    // characters.
    buf[capacity - 1] = 0;
}

AUParameterTree::Token AUParameterTree::tokenByAddingParameterObserver(Observer observer) {
    const Token token = m_nextToken++;
    m_observers.push_back({token, std::move(observer)});
    return token;
}

void AUParameterTree::removeParameterObserver(Token token) {
    std::erase_if(m_observers, [token](const Registered& r) { return r.token == token; });
}
