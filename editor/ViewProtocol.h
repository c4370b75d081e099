#pragma once
// The messages pages, menus, buttons and hosts send to editor views, with do-nothing
// defaults. A view that is not an editor view answers none of them: callers ask through
// asViewProtocol and treat a missing answer as the default.
#include <QPointF>

struct sMenuItem;

namespace morv::ui {
class View;
}

class ViewProtocol {
  public:
    virtual ~ViewProtocol() = default;

    virtual bool isStateOnFor(int /*command*/) { return false; }
    virtual void setStateFor(int /*command*/, bool /*state*/) {}
    virtual void setCommand(int /*command*/, int /*parameter*/) {}
    virtual void updateParameter(int /*id*/, int /*gestureState*/, QPointF /*location*/) {}
    virtual void updateParameter(int /*id*/) {}
    virtual void updateParameterDisplay() {}
    virtual void updateData() {}
    virtual void updateCurrentView() {}
    virtual void wakeup() {}
    virtual void menuItemSelected(int /*value*/) {}
    virtual void menuItemSelected(const sMenuItem& /*row*/, int /*menu*/) {}
    virtual bool isMenuItemSelected(const sMenuItem& /*row*/, int /*menu*/) { return false; }
    virtual void terminate() {}
    virtual void viewDidShow() {}
    virtual void viewDidHide() {}
    virtual void selectVoxel(void* /*object*/) {}
    virtual int getHelpID() { return 0; }
    virtual int getMenuIDFor(int /*command*/) { return 0; }
};

// The view's editor protocol, or nullptr for a view that is not an editor view (or none).
ViewProtocol* asViewProtocol(morv::ui::View* view);
