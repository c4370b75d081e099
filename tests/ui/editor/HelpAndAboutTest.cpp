// The help overlay and the about panel: what they draw, where a touch opens the manual or
// the link (through a recording opener, so nothing is launched), and where it leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "editor/ViewAbout.h"
#include "editor/ViewHelp.h"
#include "engine/iEngine.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewPainting.h"
#include "ui/ScreenshotCompare.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;

namespace {
class RecordingOpener : public ExternalOpener {
  public:
    QStringList opened;
    bool open(const QString& target) override {
        opened << target;
        return true;
    }
};

// The page container's part: it hides the help and takes the about panel's commands.
class Container : public RootView, public HelpHost {
  public:
    using RootView::RootView;
    int hidden = 0;
    std::vector<std::pair<int, bool>> commands;
    void hideHelp() override { ++hidden; }
    void setStateFor(int command, bool state) override { commands.emplace_back(command, state); }
    bool isStateOnFor(int command) override { return command == 66; }
};

struct Overlay {
    Overlay() : window(1024) {
        RootView::setUiheight(768);
        help = root.addSubview(std::make_unique<ViewHelp>());
    }
    test::ManualClock clock;
    test::EditorWindow window;
    RecordingOpener opener;
    ExternalOpener::Replacement replacement{opener};
    Container root{QRectF(0, 0, 1024, 768)};
    ViewHelp* help = nullptr;
    TouchDispatcher touches{root};
};
}  // namespace

TEST(ViewHelp, AnIdWithoutAPictureDrawsOnlyTheButton) {
    Overlay o;
    o.help->setHelpID(3);
    const QImage image = renderViewToImage(*o.help);
    const QRectF button = o.help->buttonRect();
    EXPECT_EQ(button, QRectF(51.2, 660.48, 307.2, 76.8));
    int outside = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (!button.adjusted(-1, -1, 1, 1).contains(x, y) && qAlpha(image.pixel(x, y)) != 0) ++outside;
    EXPECT_EQ(outside, 0);
    const QColor inButton = image.pixelColor(60, 670);
    EXPECT_GT(inButton.red(), 200);
    EXPECT_LT(inButton.green(), 30);

    o.help->setHelpID(0);
    const QImage picture = renderViewToImage(*o.help);
    EXPECT_NE(qAlpha(picture.pixel(700, 300)), 0) << "the performance page has its picture";
}

// The window shrinks to fit a small screen under a scale factor (512 x 384 at scale 2 on a
// 1366 x 768 screen): the button's title shrinks with the button (it kept its full size and
// ran out of the button on both sides).
TEST(ViewHelp, TheButtonsTitleStaysInsideTheButtonInAShrunkWindow) {
    for (const QSize window : {QSize(1024, 768), QSize(768, 1024), QSize(818, 614), QSize(682, 512),
                               QSize(512, 384), QSize(384, 512)}) {
        test::EditorWindow editor(float(window.width()));
        RootView::setUiheight(float(window.height()));
        ViewHelp help;
        help.setHelpID(3);  // no picture: only the button draws
        const QImage image = renderViewToImage(help);
        const QRectF button = help.buttonRect().adjusted(-1, -1, 1, 1);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!button.contains(x, y) && qAlpha(image.pixel(x, y)) != 0) ++outside;
        EXPECT_EQ(outside, 0) << window.width() << " x " << window.height();
    }
}

TEST(ViewHelp, TheButtonOpensTheManualAndAnyOtherTouchHidesTheHelp) {
    Overlay o;
    o.touches.tap({200, 700});
    ASSERT_EQ(o.opener.opened.size(), 1);
    EXPECT_EQ(o.opener.opened[0].toStdString(), ViewHelp::manualPath().string());
    EXPECT_TRUE(o.opener.opened[0].endsWith("/help/Morvaline UM.pdf"));
    EXPECT_EQ(o.root.hidden, 0);

    // Right of the button, where a touch once opened the manual too.
    o.touches.tap({0.42 * 1024, 0.9 * 768});
    o.touches.tap({500, 100});
    EXPECT_EQ(o.opener.opened.size(), 1);
    EXPECT_EQ(o.root.hidden, 2);
}

#ifdef MORV_MANUAL_BUILT
TEST(ViewHelp, TheManualLiesWhereTheOverlayLooksForIt) {
    std::ifstream manual(ViewHelp::manualPath(), std::ios::binary);
    ASSERT_TRUE(manual) << ViewHelp::manualPath();
    std::string head(5, '\0');
    manual.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}
#endif

TEST(ViewAbout, ATouchOnThePictureLeavesThePanelAndATapOnTheAddressOpensIt) {
    test::ManualClock clock;
    test::EditorWindow window(1024);
    RootView::setUiheight(768);
    RecordingOpener opener;
    ExternalOpener::Replacement replacement(opener);
    Container root(QRectF(0, 0, 1024, 768));
    auto* about = root.addSubview(std::make_unique<ViewAbout>());
    TouchDispatcher touches(root);
    EXPECT_TRUE(about->isStateOnFor(66)) << "asks the container";

    touches.tap({100, 100});
    ASSERT_EQ(root.commands.size(), 1u);
    EXPECT_EQ(root.commands[0], std::make_pair(66, false));

    EXPECT_EQ(about->homePage()->frame(), QRectF(419, 660, 255, 30));
    touches.tap({540, 675});
    EXPECT_EQ(opener.opened, QStringList{ViewAbout::kHomePage});
    EXPECT_EQ(root.commands.size(), 1u);
}

// In a window shrunk to fit a small screen under a scale factor, the about panel is its
// 1024 x 768 picture made smaller, with the link inside the window and answering a tap (the
// picture kept its size: its lower lines and the link fell out of the window).
TEST(ViewAbout, AShrunkWindowShowsThePictureAndTheLinkWhole) {
    QImage full;
    {
        test::EditorWindow window(1024);
        RootView::setUiheight(768);
        ViewAbout about;
        full = renderViewToImage(about);
    }
    for (const QSize size : {QSize(818, 614), QSize(682, 512), QSize(512, 384)}) {
        test::EditorWindow window(float(size.width()));
        RootView::setUiheight(float(size.height()));
        RecordingOpener opener;
        ExternalOpener::Replacement replacement(opener);
        Container root(QRectF(QPointF(0, 0), QSizeF(size)));
        auto* about = root.addSubview(std::make_unique<ViewAbout>());
        const QRectF link = about->homePage()->frame();
        EXPECT_TRUE(about->bounds().contains(link)) << size.width();
        TouchDispatcher touches(root);
        touches.tap(link.center());
        EXPECT_EQ(opener.opened, QStringList{ViewAbout::kHomePage}) << size.width();
        const QImage shot = renderViewToImage(*about).convertToFormat(QImage::Format_ARGB32);
        const QImage expected = full.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_LT(test::differingShare(shot, expected, 64), 0.02) << size.width();
    }
}

TEST(ViewAbout, OnAPhoneTheLinkCarriesTheCopyrightLine) {
    test::EditorWindow window(568, Idiom::Phone);
    RootView::setUiheight(320);
    ViewAbout about;
    EXPECT_EQ(about.homePage()->frame(), QRectF(40, 0.45 * 320, 568, 50));
    EXPECT_EQ(about.homePage()->text(),
              QString(ViewAbout::kHomePage) + "\n" + QString::fromUtf8(ViewAbout::kCopyright));
}

TEST(ExternalOpener, OnlyExistingAbsoluteFilesAndWebAddressesAreHandedOn) {
    struct Case {
        const char* target;
        bool accepted;
    };
    const Case cases[] = {
        {"https://morvaline.org", true},
        {"http://example.org/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"/etc/passwd", true},
        {"/no/such/file.pdf", false},
        {"/etc", false},
        {"manual.pdf", false},
        {"--help", false},
        {"-a", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://x.org/$(reboot)", true},  // one argument of the list: no shell reads it
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ExternalOpener::acceptable(c.target), c.accepted) << c.target;
    XdgOpener xdg;
    EXPECT_FALSE(xdg.open("--version")) << "refused before any process starts";
}
