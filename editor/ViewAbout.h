#pragma once
// ViewAbout: the about panel, the about picture with the home page address as a link.
// A touch on the picture leaves the panel (the logo button's command, which the page
// container handles); a tap on the address opens it in the desktop's browser.
#include <QString>

#include "editor/RootView.h"

// A centred text that opens its address when tapped.
class LinkText : public RootView {
  public:
    LinkText(const QRectF& frame, QString text, QString address, double fontSize);
    const QString& text() const { return m_text; }
    const QString& address() const { return m_address; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    QString m_text;
    QString m_address;
    double m_fontSize;
};

class ViewAbout : public RootView {
  public:
    // Settings of the product.
    static constexpr const char* kHomePage = "https://morvaline.org";
    static constexpr const char* kCopyright = "\u00a9 2026 the Morvaline developers";
    static constexpr int kLeaveCommand = 66;

    // Over the whole interface, transparent, with the link laid out for a phone or a pad.
    ViewAbout();

    LinkText* homePage() const { return home_page; }

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches&) override {}
    // Commands go to the page container above.
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;

  private:
    LinkText* home_page = nullptr;
};
