#pragma once
// MailComposer: opens the desktop's mail program on a new message with a file attached
// (xdg-email), as the app's sharing and recordings lists need. Tests put a recorder in its
// place.
#include <QString>

namespace morv::ui {

class MailComposer {
  public:
    virtual ~MailComposer() = default;
    // True when the mail program was started. Only absolute paths of existing files are
    // attached; anything else is refused.
    virtual bool compose(const QString& subject, const QString& attachment) = 0;

    // The composer in use: xdg-email unless a replacement is installed.
    static MailComposer& current();

    // Puts `replacement` in place for the scope's lifetime.
    class Replacement {
      public:
        explicit Replacement(MailComposer& replacement);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

      private:
        MailComposer* m_previous;
    };
};

// Starts "xdg-email --subject <subject> --attach <file>" as its own process, each value one
// argument of its argument list: no shell ever reads them.
class XdgEmailComposer : public MailComposer {
  public:
    bool compose(const QString& subject, const QString& attachment) override;
};

}  // namespace morv::ui
