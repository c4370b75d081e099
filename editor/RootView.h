#pragma once
// RootView: the base of every editor view.
//
// It carries the engine pointer (not owned), the interface state all editor views share
// (channel, page, effect page, MIDI-learn mode, interface width, height and scale), image
// loading scaled to the interface, and the do-nothing defaults of the view protocol. The
// shared state belongs to the current window's EditorContext.
#include <QImage>
#include <QString>

#include "editor/EditorContext.h"
#include "editor/ViewProtocol.h"
#include "platform/ui/View.h"

class CEngine;

// A view that hands the engine pointer down its subtree.
class EngineReceiver {
  public:
    virtual ~EngineReceiver() = default;
    virtual void setEngineAllSubviews(CEngine* engine) = 0;
};

// Gives every direct subview of `view` that takes the engine the same pointer (it passes it
// on to its own); other subviews and everything below them are skipped.
void handEngineToSubviews(morv::ui::View& view, CEngine* engine);

class RootView : public morv::ui::View, public ViewProtocol, public EngineReceiver {
  public:
    explicit RootView(const QRectF& frame = {});

    // --- class-wide state of the current window ---
    static int channel();
    static void setChannel(int channel);
    static int drumchannel();
    static void setDrumchannel(int channel);
    static bool midiEdit();
    static void setMidiEdit(bool on);
    static int page();
    static void setPage(int page);
    static int fxpage();
    static void setFXPage(int page);
    static float uiwidth();
    static float uiheight();
    static void setUiheight(float height);
    static float uiscale();
    // Stores the width and sets uiscale to width / 1024.
    static void setUiwidth(float width);
    static bool isPhone();

    // True when the first dot-separated number of the system version exceeds 6, 7 or 8.
    static bool isMINiOS7(const QString& systemVersion);
    static bool isMINiOS8(const QString& systemVersion);
    static bool isMINiOS9(const QString& systemVersion);
    static bool isMonophonic() { return true; }
    static int processIndex(int index) { return index; }
    // Pads of a 3 x 3 grid to drums: the bottom row becomes the first three; others give 0.
    static int getDrumFromPad(int pad);

    // --- instance ---
    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine) { m_engine = engine; }
    void setEngineAllSubviews(CEngine* engine) override;
    void setRecursion(int value) { m_recursion = value; }
    int getRecursion() const { return m_recursion; }
    bool inDragging() const { return false; }

    // The named picture scaled by uiscale; a null image when no variant of the name exists.
    QImage loadImage(const QString& name) const;

  private:
    int m_recursion = 0;
    CEngine* m_engine = nullptr;
};
