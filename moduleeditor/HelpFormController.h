#pragma once
// The help pages of the module editor: HelpFormController shows one page, under the title
// "Help" with a "Done" button, in a HelpFormView that wraps a text browser.
//
// A page is named by its path below the program's data folders ("/help/modules/
// filters.html"). The shared container's copy wins, so a player (or an update of the
// library) can replace a page; otherwise the program's bundled page shows. Paths that would
// leave those folders (".." parts) show nothing.
#include <QSize>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>

#include "platform/ui/NavigationStack.h"

class CEngine;
class QTextBrowser;

// The bundled pages, one per module family; index lists them all.
namespace help_page {
inline constexpr const char* kIndex = "/help/modules/index.html";
inline constexpr const char* kOscillators = "/help/modules/oscillators.html";
inline constexpr const char* kSpectrum = "/help/modules/spectrum.html";
inline constexpr const char* kMixer = "/help/modules/mixer.html";
inline constexpr const char* kFilters = "/help/modules/filters.html";
inline constexpr const char* kShaper = "/help/modules/shaper.html";
inline constexpr const char* kModulators = "/help/modules/modulators.html";
inline constexpr const char* kModulation = "/help/modules/modulation.html";
}  // namespace help_page

// Told when the help page's "Done" is pressed; it closes whatever shows the page.
class ModalViewControllerDelegate {
  public:
    virtual ~ModalViewControllerDelegate() = default;
    virtual void didDismissModalView() = 0;
};

class HelpFormView : public QWidget {
  public:
    explicit HelpFormView(const QSize& size, QWidget* parent = nullptr);

    // The file a page path names: the container's copy when it exists, else the bundle's
    // (which may not exist either). Nothing for a path that is empty or climbs out of the
    // folders.
    static std::optional<std::filesystem::path> helpFile(const QString& path, const std::filesystem::path& container,
                                                         const std::filesystem::path& bundle);
    // The folders pages are looked up in: the shared container and the program's data folder
    // (the one beside the factory content).
    static std::filesystem::path containerFolder();
    static std::filesystem::path bundleFolder();

    // Shows the page; a missing page shows a short notice. The file shown, if any.
    std::optional<std::filesystem::path> loadHelp(const QString& path);
    std::optional<std::filesystem::path> loadHelp(const QString& path, const std::filesystem::path& container,
                                                  const std::filesystem::path& bundle);
    // Hands a web address (http or https) to the desktop's browser; false when refused.
    bool loadRemoteHelp(const QString& address);

    QTextBrowser* helpView() const { return m_helpView; }

  private:
    QTextBrowser* m_helpView;
};

class HelpFormController : public morv::ui::NavigationPage {
  public:
    static constexpr QSize kSize{640, 500};

    HelpFormController(const QString& helpFile, CEngine* engine);

    ModalViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(ModalViewControllerDelegate* delegate) { m_delegate = delegate; }
    CEngine* engine() const { return m_engine; }
    const QString& helpFile() const { return m_helpFile; }
    HelpFormView& view() const { return *m_view; }

    // "Done": the delegate closes the page.
    void dismissView();

  private:
    QString m_helpFile;
    ModalViewControllerDelegate* m_delegate = nullptr;
    CEngine* m_engine;
    HelpFormView* m_view;
};
