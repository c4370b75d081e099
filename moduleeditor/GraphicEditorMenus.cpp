#include "moduleeditor/GraphicEditorMenus.h"

#include "editor/EnginePresenter.h"
#include "editor/RootView.h"
#include "engine/iEngine.h"
#include "platform/ui/NavigationStack.h"

namespace graphic_editor_menus {

namespace {

// STAND-IN until the module editor's menu tables land: an empty page with the menu's title.
// It is replaced, in the two functions below, by the menu table controllers.
std::unique_ptr<morv::ui::NavigationPage> standInMenuPage(const QString& title) {
    auto page = std::make_unique<morv::ui::NavigationPage>();
    page->setTitle(title);
    page->setPreferredContentSize(QSize(320, 500));
    return page;
}

bool present(RootView& view, std::unique_ptr<morv::ui::NavigationPage> page, const QRectF& rect, unsigned arrows,
             std::vector<morv::ui::View*> passthrough) {
    morv::ui::Presenter* presenter = enginePresenter(view.engine());
    if (!presenter || !page) return false;
    auto stack = std::make_unique<morv::ui::NavigationStack>(std::move(page));
    stack->setToolbarHidden(true);
    morv::ui::PopoverAnchor anchor;
    anchor.sourceView = &view;
    anchor.sourceRect = rect;
    anchor.arrows = arrows;
    anchor.passthroughViews = std::move(passthrough);
    presenter->presentPopover(std::move(stack), std::move(anchor));
    return true;
}

}  // namespace

bool presentMenuPopover(RootView& view, int /*menuId*/, const QString& title, const QRectF& rect, unsigned arrows) {
    return present(view, standInMenuPage(title), rect, arrows, {});
}

bool presentWaveMenuPopover(RootView& view, int parameter, const QRectF& rect, unsigned arrows,
                            std::vector<morv::ui::View*> passthroughViews) {
    if (!view.engine()) return false;
    const int menu = view.engine()->getMenu(parameter);
    const QString title = menu == 151 ? QStringLiteral("Shape") : QStringLiteral("Waveform");
    return present(view, standInMenuPage(title), rect, arrows, std::move(passthroughViews));
}

}  // namespace graphic_editor_menus
