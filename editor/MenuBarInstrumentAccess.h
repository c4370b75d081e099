#pragma once
// The menu bar's side of the instrument browsers: it opens them over the names of the two
// timbres and answers what they hand back (loading a pick, opening the save, new-sound and
// sharing dialogs).
#include "editor/InstrumentAccessDelegate.h"

class ViewMenu;

class MenuBarInstrumentAccess : public InstrumentAccessDelegate {
  public:
    // The bar outlives every popover it opens.
    explicit MenuBarInstrumentAccess(ViewMenu& bar) : m_bar(bar) {}

    void loadInstrument(const std::filesystem::path& url) override;
    void loadInstrumentB(const std::filesystem::path& url) override;
    void addInstrument(const std::string& folder) override;
    void saveInstrumentIntoFolder(const std::string& folder) override;
    void shareInstruments() override;
    void saveObject() override;

  private:
    ViewMenu& m_bar;
};

// Lets the menu bar open both browsers, the folder picker, the arpeggio list and the sharing
// list (every bar installs them, so
// that a test's stand-in lasts only until the next bar).
void installInstrumentBrowsers();
