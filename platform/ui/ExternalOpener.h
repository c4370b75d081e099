#pragma once
// ExternalOpener: hands a file or a web address to the desktop's own handler (xdg-open),
// as the manual and the about panel's link need. Tests put a recorder in its place.
#include <QString>

namespace morv::ui {

class ExternalOpener {
  public:
    virtual ~ExternalOpener() = default;
    // True when the handler was started. Only absolute paths of existing files and http,
    // https and mailto addresses are handed on; anything else is refused.
    virtual bool open(const QString& target) = 0;

    // The opener in use: xdg-open unless a replacement is installed.
    static ExternalOpener& current();

    // Puts `replacement` in place for the scope's lifetime.
    class Replacement {
      public:
        explicit Replacement(ExternalOpener& replacement);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

      private:
        ExternalOpener* m_previous;
    };

    // Whether a target may be handed to the desktop's handler (see open).
    static bool acceptable(const QString& target);
};

// Starts "xdg-open <target>" as its own process, the target one argument of its argument
// list: no shell ever reads it.
class XdgOpener : public ExternalOpener {
  public:
    bool open(const QString& target) override;
};

}  // namespace morv::ui
