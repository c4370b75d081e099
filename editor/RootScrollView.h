#pragma once
// RootScrollView: the editor's base for scrolling views, with class-wide values of its own
// (apart from RootView's), kept in the current window's EditorContext.
#include <QImage>
#include <QString>

#include "editor/RootView.h"
#include "platform/ui/ScrollView.h"

class RootScrollView : public morv::ui::ScrollView, public ViewProtocol, public EngineReceiver {
  public:
    explicit RootScrollView(const QRectF& frame = {});

    static int channel();
    static void setChannel(int channel);
    static int drumchannel();
    static void setDrumchannel(int channel);
    static int page();
    static void setPage(int page);
    static int fxpage();
    static void setFXPage(int page);
    static float uiwidth();
    static float uiheight();
    // Stores the width only: scrolling views have no scale of their own.
    static void setUiwidth(float width);
    static void setUiheight(float height);
    static bool isMonophonic() { return true; }
    static int processIndex(int index) { return index; }
    static int getDrumFromPad(int pad) { return RootView::getDrumFromPad(pad); }

    CEngine* engine() const { return m_engine; }
    void setEngine(CEngine* engine) { m_engine = engine; }
    void setEngineAllSubviews(CEngine* engine) override;

    // The named picture at its own size (no tall-screen variant, no scaling).
    QImage loadImage(const QString& name) const;

    // On exactly while the scrolling views' channel is 0, whatever the command.
    bool isStateOnFor(int command) override;
    // Back to channel 0, and the engine's current part to 0.
    void setStateFor(int command, bool state) override;

  private:
    CEngine* m_engine = nullptr;
};
