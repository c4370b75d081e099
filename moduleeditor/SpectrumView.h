#pragma once
// SpectrumView: the graphic editor of the spectral multi-oscillator of the edited part.
//
// Four pages: the spectral filters "FILTER A" and "FILTER B" (128 bands each) and the partial
// spectra "OSC A" and "OSC B" (80 harmonic groups each, drawn as bars on a logarithmic
// harmonic axis). A finger draws straight lines between the positions it reports; a menu
// offers presets, copy and paste, peaks and notches and fractal randomising; the top bar
// picks the page and the oscillator configuration, the bottom bar the generator algorithm.
// Every edit is handed to the engine, which rebuilds the oscillator's tables aside and
// publishes them.
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

#include "editor/RootView.h"
#include "moduleeditor/SpectrumWavePresets.h"

class DiceView;

class SpectrumView : public RootView {
  public:
    static constexpr int kBarHeight = 32;
    static constexpr int kFilterBands = 128;
    static constexpr int kPartialSlots = 80;
    // Engine parameters the view reads and writes (module 0).
    static constexpr int kAlgoA = 330;
    static constexpr int kConfig = 331;
    static constexpr int kAlgoB = 342;
    // Menus and the dice's command.
    static constexpr int kPresetMenuFilter = 278;
    static constexpr int kPresetMenuPartials = 101;
    static constexpr int kConfigMenu = 155;
    static constexpr int kAlgoMenu = 279;
    static constexpr int kDiceCommand = 124;

    explicit SpectrumView(const QRectF& frame);

    // --- geometry ---
    QRectF topFrame() const { return m_topFrame; }
    QRectF spectrumEditFrame() const { return m_spectrumEditFrame; }
    QRectF bottomFrame() const { return m_bottomFrame; }
    // The top-bar column of a page (0 "FILTER A", 1 "FILTER B", 2 "OSC A", 3 "OSC B").
    QRectF pageColumn(int page) const;
    QRectF rectConfig() const { return m_rectConfig; }
    QRectF rectMenu() const { return m_rectMenu; }
    QRectF rectAlgo() const { return m_rectAlgo; }
    DiceView* dice() const { return m_Dice; }

    int page() const { return m_page; }
    void setPage(int page);
    int algoParameter() const { return algo_parameter; }
    static QString configName(float value);
    static QString generatorName(int page, float value);

    // --- drawing ---
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    // Where harmonic n's bar stands, from the edit frame's left edge (-1: not drawn).
    std::vector<int> barOffsets() const;

    // --- touches ---
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;
    bool inDragging() const { return true; }

    // --- commands and menus ---
    bool isStateOnFor(int) override { return false; }
    void setStateFor(int command, bool state) override;
    void openPresetMenu();
    void openConfigMenu();
    void openAlgoMenu();
    void menuItemSelected(const sMenuItem& row, int menu) override;

    // --- actions ---
    void randomize(int array);
    void randomize_all();
    void copy_filter();
    void paste_filter();
    void copy_partials();
    void paste_partials();
    void paste_partials_mirror();
    void filterPreset(int n);
    void wavePreset(int n);
    void makePeaks();
    void makeNotches();

    const spectrum_presets::WavePresetTable& partialPresets() const { return *m_fPartialPreset; }
    const float* filterBuffer() const { return m_fFilterBuffer; }
    const float* partialBuffer() const { return m_fPartialBuffer; }
    // The generator the randomiser draws from (the C library's rand() unless a test sets one).
    void setRandomSource(std::function<int()> source) { m_random = std::move(source); }

  private:
    void initWavePresets();
    float* pageData(int page) const;
    void update(int page);
    // One step of a drawn line at point p (view points); `first` only sets the anchor.
    void editAt(QPointF p, bool first);
    void editFilter(QPointF p, bool first);
    void editPartials(QPointF p, bool first);
    void drawTop(QPainter& painter);
    void drawSpectrum(QPainter& painter);
    void drawHarmonics(QPainter& painter);
    void drawBottom(QPainter& painter);

    QRectF m_topFrame, m_spectrumFrame, m_bottomFrame, m_spectrumEditFrame;
    QRectF m_rectConfig, m_rectMenu, m_rectAlgo;
    QRectF m_pageColumns[4];
    int m_page = 0;
    int new_page = -1;
    int algo_parameter = kAlgoA;
    QPointF startLocation;
    bool inTouch = false;
    bool firstMove = false;
    bool dragValues = false;
    int m_iX = 0, m_iY = 0;
    int m_iLastHarmonic = 0, m_iLastValue = 0;
    float m_fFilterBuffer[kFilterBands] = {};
    float m_fPartialBuffer[kFilterBands] = {};  // the first 80 used
    std::unique_ptr<spectrum_presets::WavePresetTable> m_fPartialPreset;
    DiceView* m_Dice = nullptr;
    std::function<int()> m_random;
};
