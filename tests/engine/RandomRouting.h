#pragma once
// Every module input of every part set to a source drawn from the generator: routings no sound
// would choose, feedback among them, for tests that compare two ways of rendering one sound.
#include <random>

#include "engine/CEngineMORV.h"
#include "engine/CModuleGraph.h"

inline void routeModulesAtRandom(CEngineMORV& s, std::mt19937& g) {
    for (sPart& part : s.p) {
        for (const auto& in : CModuleGraph::kInputs)
            part.*in.field =
                CModuleGraph::getOutputOffset(static_cast<int>(g() % (CModuleGraph::kLastSource + 1)));
    }
}
