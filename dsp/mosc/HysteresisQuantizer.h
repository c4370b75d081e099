#pragma once
// HysteresisQuantizer: turns a continuous control into one of n steps, and leaves a step only
// once the control has moved a margin past its boundary, so a control resting on a boundary
// does not flicker between two steps.
namespace mosc {

class HysteresisQuantizer {
public:
    void Init() { quantized_value_ = 0; }

    // `scaled` is the control already in units of steps (step k is centred on k); the result
    // is limited to 0 .. num_steps - 1.
    int Process(float scaled, int num_steps, float hysteresis = 0.25f) {
        float v = scaled;
        if (!(v == v)) v = 0.0f;
        v += v > static_cast<float>(quantized_value_) ? -hysteresis : hysteresis;
        // Limited before the conversion, so that no value can overflow it.
        const float top = static_cast<float>(num_steps - 1);
        const float rounded = v + 0.5f;
        quantized_value_ = rounded < 0.0f ? 0 : rounded > top ? num_steps - 1 : static_cast<int>(rounded);
        return quantized_value_;
    }
    int quantized_value() const { return quantized_value_; }

private:
    int quantized_value_ = 0;
};

}  // namespace mosc
