/*
 * Checks the help pages end to end: which file a help path resolves to, what the view then shows,
 * and how the controller's Done button and remote links behave. The lookup tests build small
 * container and bundle folders on disk, while the bundled-page test runs against the real bundle
 * folder and follows the index page's links. Two small recorders stand in for the delegate and the
 * external opener, so nothing leaves the test process. The last test compares a whole navigation
 * stack with a stored picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>
#include <fstream>

#include "moduleeditor/HelpFormController.h"
#include "platform/ui/ExternalOpener.h"
#include "support/TempDir.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {
// Creates the parent folders first, because an ofstream does not make them and would fail without
// a word.
void writePage(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<html><body><p>" << text << "</p></body></html>";
}

struct Closer : ModalViewControllerDelegate {
    void didDismissModalView() override { ++closed; }
    int closed = 0;
};

// Keeps each target instead of opening it, and answers true so that the caller sees a successful
// open.
struct Recorder : morv::ui::ExternalOpener {
    bool open(const QString& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<QString> opened;
};
}  // namespace

TEST(HelpPage, TheContainersCopyWinsOverTheBundlesAndPathsStayInsideTheFolders) {
    TempDir dir;
    const fs::path container = dir.path() / "container", bundle = dir.path() / "bundle";
    writePage(container / "help/both.html", "container copy");
    writePage(bundle / "help/both.html", "bundle copy");
    writePage(bundle / "help/bundled.html", "bundle only");
    writePage(dir.path() / "secret.html", "outside");
    struct Case {
        QString path;
        std::optional<fs::path> file;
        QString shows;
    };
    // A missing page still resolves to its bundle path, while nullopt marks a path that is refused
    // outright. Both climbing paths lead from the container to dir/secret.html, which exists, so
    // only the folder check can turn them away.
    const Case cases[] = {
        {"/help/both.html", container / "help/both.html", "container copy"},
        {"/help/bundled.html", bundle / "help/bundled.html", "bundle only"},
        {"/help/missing.html", bundle / "help/missing.html", "not available"},
        {"/help/../../secret.html", std::nullopt, "not available"},
        {"/../secret.html", std::nullopt, "not available"},
        {"", std::nullopt, "not available"},
    };
    morv::ui::test::EditorWindow window;
    HelpFormView view(QSize(640, 500));
    for (const Case& c : cases) {
        EXPECT_EQ(HelpFormView::helpFile(c.path, container, bundle), c.file) << c.path.toStdString();
        EXPECT_EQ(view.loadHelp(c.path, container, bundle), c.file);
        EXPECT_TRUE(view.helpView()->toPlainText().contains(c.shows)) << c.path.toStdString();
    }
}

TEST(HelpPage, TheControllerShowsItsPageAndDoneAsksTheDelegateToClose) {
    morv::ui::test::EditorWindow window;
    HelpFormController help(help_page::kFilters, nullptr);
    EXPECT_EQ(help.title(), "Help");
    EXPECT_EQ(help.preferredContentSize(), QSize(640, 500));
    EXPECT_TRUE(help.view().helpView()->toPlainText().contains("Filters 1 and 2"));
    ASSERT_TRUE(help.rightBarButton().has_value());
    EXPECT_EQ(help.rightBarButton()->text, "Done");
    help.rightBarButton()->action();  // no delegate: nothing happens
    Closer closer;
    help.setDelegate(&closer);
    help.rightBarButton()->action();
    EXPECT_EQ(closer.closed, 1);

    Recorder recorder;
    // From here on opens go to the recorder, which is declared first and so outlives the
    // replacement.
    morv::ui::ExternalOpener::Replacement use(recorder);
    EXPECT_TRUE(help.view().loadRemoteHelp("https://example.org/help"));
    // Refused before the opener is asked: the recorder below holds the https target alone.
    EXPECT_FALSE(help.view().loadRemoteHelp("file:///etc/passwd"));
    EXPECT_EQ(recorder.opened, std::vector<QString>{"https://example.org/help"});
}

TEST(HelpPage, EveryModulePageIsBundledAndItsLinksLeadToBundledPages) {
    const char* pages[] = {help_page::kIndex,   help_page::kOscillators, help_page::kSpectrum,
                           help_page::kMixer,   help_page::kFilters,     help_page::kShaper,
                           help_page::kModulators, help_page::kModulation};
    for (const char* page : pages) {
        // With no container folder the bundle path comes back even for a missing page, so the
        // regular-file check below is what proves the page exists.
        const auto file = HelpFormView::helpFile(page, "/nonexistent", HelpFormView::bundleFolder());
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(fs::is_regular_file(*file)) << file->string();
    }
    morv::ui::test::EditorWindow window;
    HelpFormView view(QSize(640, 500));
    ASSERT_TRUE(view.loadHelp(help_page::kIndex, "/nonexistent", HelpFormView::bundleFolder()));
    const QString html = view.helpView()->toHtml();
    // Links are matched by bare file name, as the pages refer to each other relatively. The index
    // is skipped because it need not link to itself.
    for (const char* page : pages) {
        const QString name = QString::fromUtf8(fs::path(page).filename().c_str());
        if (name != "index.html") {
            EXPECT_TRUE(html.contains("href=\"" + name + "\"")) << name.toStdString();
        }
    }
}

TEST(HelpPage, Picture) {
    morv::ui::test::EditorWindow window;
    morv::ui::NavigationStack stack(std::make_unique<HelpFormController>(help_page::kMixer, nullptr));
    stack.resize(stack.preferredSize());
    stack.show();
    // Lets the events queued by show() run before the picture is taken.
    QApplication::processEvents();
    morv::ui::test::expectMatchesReference(stack.grab().toImage(), "help-page-mixer.png");
}
