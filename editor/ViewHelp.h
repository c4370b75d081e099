#pragma once
// ViewHelp: the help overlay, a picture that points at the controls of the current page,
// with a button that opens the user manual. A touch anywhere else hides the overlay.
#include <QString>
#include <filesystem>

#include "editor/RootView.h"

// What shows the overlay: it hides it again when the overlay is touched outside its button.
class HelpHost {
  public:
    virtual ~HelpHost() = default;
    virtual void hideHelp() = 0;
};

class ViewHelp : public RootView {
  public:
    static constexpr const char* kButtonTitle = "Open User Manual";

    // Over the whole interface, transparent.
    ViewHelp();

    void setHelpID(int id) { m_hid = id; }
    int helpID() const { return m_hid; }
    // The manual's button, in the overlay's points; touches open the manual only inside it.
    QRectF buttonRect() const;

    // The user manual as the build lays it out beside the factory content.
    static std::filesystem::path manualPath();
    // Hands the manual to the desktop's viewer; false when there is none to open.
    bool openManual();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

  private:
    int m_hid = 0;
};
