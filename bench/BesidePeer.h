#pragma once

// Runs our work and its peer once per iteration, the peer first every other time, and reports the mean time
// of each in milliseconds (longest_ms, peer_ms) and their ratio. Each function gives the seconds it counts.

#include <benchmark/benchmark.h>

inline void RunBesidePeer(benchmark::State& state, const auto& ours, const auto& peer) {
    double longest = 0;
    double peerTotal = 0;
    bool peerFirst = true;
    for (auto _ : state) {
        if (peerFirst) peerTotal += peer();
        longest += ours();
        if (!peerFirst) peerTotal += peer();
        peerFirst = !peerFirst;
    }
    const double runs = double(state.iterations());
    state.counters["longest_ms"] = longest / runs * 1e3;
    state.counters["peer_ms"] = peerTotal / runs * 1e3;
    state.counters["ratio"] = longest / peerTotal;
}
