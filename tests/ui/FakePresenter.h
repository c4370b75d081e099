#pragma once
// A stand-in for a program's view controller: it answers the engine's reports and the
// settings menus from a few fixed values and records what it is asked to present.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineViewDelegate.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/Presenter.h"

namespace morv::ui::test {

class FakeViewController : public EngineViewDelegate, public Presenter {
  public:
    struct Popover {
        std::unique_ptr<NavigationStack> content;
        PopoverAnchor anchor;
    };

    // --- EngineViewDelegate ---
    void updateView() override { ++updateViews; }
    bool isMenuItemSelected(int value, int menu) override {
        return menu == selectedMenu && value == selectedValue;
    }
    void menuItemSelected(int value, int menu) override { picks.emplace_back(value, menu); }
    std::string getSelectedItemStringFromMenu(int menu) override { return "current " + std::to_string(menu); }
    void updateCurrentView() override { ++currentViewUpdates; }

    // --- Presenter ---
    void presentPopover(std::unique_ptr<NavigationStack> content, PopoverAnchor anchor) override {
        content->setDismissHandler([this] { dismiss(); });
        popovers.push_back({std::move(content), std::move(anchor)});
        ++presented;
    }
    void presentFormSheet(std::unique_ptr<NavigationStack> content, std::function<void()>) override {
        sheets.push_back(std::move(content));
        ++presented;
    }
    void presentAlert(Alert alert) override {
        alerts.push_back(std::move(alert));
        ++presented;
    }
    void dismiss() override { ++dismissals; }
    bool isPresenting() const override { return presented > dismissals; }

    // Presses an alert's button as the real presenter does: close, then run its handler.
    void press(const Alert& alert, const QString& title) {
        for (const AlertAction& a : alert.actions)
            if (a.title == title) {
                dismiss();
                if (a.handler) a.handler();
            }
    }

    int updateViews = 0;
    int currentViewUpdates = 0;
    int selectedMenu = 0;
    int selectedValue = -1;
    std::vector<std::pair<int, int>> picks;
    std::vector<Popover> popovers;
    std::vector<std::unique_ptr<NavigationStack>> sheets;
    std::vector<Alert> alerts;
    int presented = 0;
    int dismissals = 0;
};

}  // namespace morv::ui::test
