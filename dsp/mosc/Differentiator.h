#pragma once
// Differentiator: the difference of successive samples of a running-sum wave, smoothed by a
// one-pole whose coefficient the caller ties to the pitch. The first sample after Init only
// primes it: a running sum starts anywhere in its range, and differencing it against a stale
// zero would be a full-scale click.
namespace mosc {

class Differentiator {
public:
    void Init() {
        lp_ = previous_ = 0.0f;
        primed_ = false;
    }
    float Process(float coefficient, float s) {
        if (!primed_) {
            previous_ = s;
            primed_ = true;
        }
        lp_ += coefficient * ((s - previous_) - lp_);
        previous_ = s;
        return lp_;
    }

private:
    float lp_ = 0.0f;
    float previous_ = 0.0f;
    bool primed_ = false;
};

}  // namespace mosc
