#pragma once
// A page with a real engine for the graphic editors and the wave displays: the shared
// container lives in a folder of the test's own, touches go through a dispatcher on a
// hand-moved clock, and a recorder stands in for the program's view controller (it records
// the popovers, sheets and alerts the views present).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/TempDir.h"
#include "support/WavFile.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

namespace morv::ui::test {

// A mono WAV of `waves` single cycles of `cycle` samples; wave w is a sine with w + 1
// harmonics' worth of brightness (each wave differs, so the stack shows).
inline void writeWavetable(const std::filesystem::path& path, int waves, int cycle = 2048) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<float> samples(size_t(waves) * size_t(cycle));
    for (int w = 0; w < waves; ++w)
        for (int i = 0; i < cycle; ++i) {
            const double phase = 2 * M_PI * i / cycle;
            double v = 0;
            for (int k = 1; k <= 1 + w % 8; ++k) v += std::sin(k * phase) / k;
            samples[size_t(w) * size_t(cycle) + size_t(i)] = float(0.6 * v);
        }
    ASSERT_TRUE(libtest::writeWavFile(path, samples)) << path;
}

class GraphicEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        morv::setLogQuiet(true);
        MainQueue::shared().clear();
        engine->setViewController(&vc);
    }
    void TearDown() override {
        engine->setViewController(nullptr);
        MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }

    template <typename T>
    T* add(std::unique_ptr<T> view) {
        T* raw = page->addSubview(std::move(view));
        page->setEngineAllSubviews(engine.get());
        return raw;
    }
    sPart& edited() { return engine->m_MORV.p[engine->m_MORV.rrprog + engine->m_MORV.currentTimbre]; }
    std::filesystem::path wavetables() const { return dir.container() / "wavetables"; }

    TempDir dir;
    ManualClock clock;
    EditorWindow window;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
    std::unique_ptr<RootView> page = std::make_unique<RootView>(QRectF(0, 0, 1200, 800));
    TouchDispatcher touches{*page};
};

}  // namespace morv::ui::test
