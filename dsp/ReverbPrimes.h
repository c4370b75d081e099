#pragma once
// The reverb's prime table: the first 5199 primes (2 .. 50741) followed by a 0, computed at
// compile time with a sieve.
#include <array>

namespace morv::fx {

inline constexpr int kPrimeCount = 5199;
inline constexpr int kLargestPrime = 50741;

constexpr std::array<int, kPrimeCount + 1> firstPrimes() {
    std::array<bool, kLargestPrime + 1> composite{};
    std::array<int, kPrimeCount + 1> primes{};
    int count = 0;
    for (int n = 2; n <= kLargestPrime && count < kPrimeCount; ++n) {
        if (composite[n]) continue;
        primes[count++] = n;
        for (long m = static_cast<long>(n) * n; m <= kLargestPrime; m += n) composite[m] = true;
    }
    return primes;
}

inline constexpr std::array<int, kPrimeCount + 1> kReverbPrimes = firstPrimes();
static_assert(kReverbPrimes[kPrimeCount - 1] == kLargestPrime && kReverbPrimes[kPrimeCount] == 0);

}  // namespace morv::fx
