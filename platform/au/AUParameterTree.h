#pragma once
// The parameter tree an audio unit shows its host: a flat list of parameters, each with an
// address, a name, a range and a value, and three implementor callbacks that connect the tree
// to whatever really holds the values.
//
// Writing a parameter calls the value observer (the audio unit stores the value where it
// sounds) and then every registered parameter observer except the originator (views and
// the host's automation readers). Reading asks the value provider. Texts are formatted into
// the caller's buffer, so host threads never share a text buffer.
//
// Observers are registered on the main thread before any render starts; setValue itself
// neither allocates nor locks, so the render thread may write parameters too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AUParameter {
    uint64_t address = 0;
    std::string identifier;
    std::string displayName;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    // The value last written through the tree (the provider answers reads).
    float value = 0.0f;
};

class AUParameterTree {
  public:
    using ValueObserver = std::function<void(const AUParameter&, float)>;
    using ValueProvider = std::function<float(const AUParameter&)>;
    // Writes the text of `value` (null: the current value) into buf, at most `capacity`
    // bytes with its terminating zero.
    using StringFromValue = std::function<void(const AUParameter&, const float* value, char* buf, size_t capacity)>;
    using Observer = std::function<void(uint64_t address, float value)>;
    using Token = uint64_t;

    explicit AUParameterTree(std::vector<AUParameter> children) : m_children(std::move(children)) {}

    const std::vector<AUParameter>& allParameters() const { return m_children; }
    // The parameter at that address, or null.
    const AUParameter* parameterWithAddress(uint64_t address) const;

    void setImplementorValueObserver(ValueObserver observer) { m_valueObserver = std::move(observer); }
    void setImplementorValueProvider(ValueProvider provider) { m_valueProvider = std::move(provider); }
    void setImplementorStringFromValueCallback(StringFromValue callback) { m_stringFromValue = std::move(callback); }

    // Sets a parameter as a host or a view does. Unknown addresses change nothing.
    // `originator` (a token, or 0) is not told of its own write.
    void setValue(uint64_t address, float value, Token originator = 0);
    // The value as the implementor reports it (the stored value without a provider); 0 for
    // unknown addresses.
    float value(uint64_t address) const;
    // The text of a value; "?" for unknown addresses or without a callback.
    void stringFromValue(uint64_t address, const float* value, char* buf, size_t capacity) const;

    Token tokenByAddingParameterObserver(Observer observer);
    void removeParameterObserver(Token token);

  private:
    AUParameter* find(uint64_t address);

    std::vector<AUParameter> m_children;
    ValueObserver m_valueObserver;
    ValueProvider m_valueProvider;
    StringFromValue m_stringFromValue;
    struct Registered {
        Token token;
        Observer observer;
    };
    std::vector<Registered> m_observers;
    Token m_nextToken = 1;
};
