// The views of the current arpeggio: the selector bar's touch zones on a pad and on a phone,
// the arpeggio name view, and the detail form: renaming, which is refused while the channel
// is 3 and never loses the arpeggio when the new name cannot be used, and its copy, save,
// paste and clear actions.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "moduleeditor/ObjectDetail.h"
#include "moduleeditor/ObjectSelector.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/TempDir.h"
#include "ui/FakePresenter.h"
#include "ui/UiTestSupport.h"

using namespace morv::ui;
using namespace morv::ui::test;
namespace fs = std::filesystem;

namespace {

// Size of the selector bar. The touch positions below are measured from its left edge, and W - x
// mirrors a position to the right end.
constexpr double W = 300, H = 32;

// A library in a temporary folder with three saved arpeggios. The list is the sound's own arpeggio
// at 0, then Bounce, Climb and Walk, so the tests start with Walk, entry 3, as the current one.
struct Arpeggios {
    Arpeggios() {
        morv::setLogQuiet(true);
        fs::create_directories(folder());
        engine->setViewController(&vc);
        for (const char* name : {"Bounce", "Climb", "Walk"})
            EXPECT_TRUE(engine->arpeggios().saveArpeggio(name));
        // The list is fetched after the saves and before the selection, because an entry is
        // selected by its number in that list.
        engine->arpeggios().getObjectList();
        engine->arpeggios().selectObject(3);  // after the sound's own arpeggio, entry 0
    }
    // The channel, the main queue and the log setting are shared by the whole process. Without
    // this, a later test could start with channel 3, where renaming is refused, or run a task
    // queued for an engine that has gone.
    ~Arpeggios() {
        RootView::setChannel(0);
        // Members are destroyed in reverse order, so the view controller goes before the engine,
        // which must not keep a pointer to it.
        engine->setViewController(nullptr);
        morv::MainQueue::shared().clear();
        morv::setLogQuiet(false);
    }
    fs::path folder() const { return dir.container() / "arpeggios"; }
    fs::path fileOf(const std::string& name) const { return folder() / (name + ".arp"); }
    CArpeggioLibrary& library() { return engine->arpeggios(); }

    // Declared first, so it is there before the engine is built and goes after it.
    TempDir dir;
    ManualClock clock;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    FakeViewController vc;
};

// On a pad the outer part of each end steps and the middle opens the list. The edge lies between
// 44 and 46 points from either end, so both sides of it are tried. On a phone the bar is split at
// W / 2, tried one point to each side, and no list opens.
TEST(ObjectSelector, PadZonesStepAndOpenTheListPhoneHalvesOnlyStep) {
    const struct {
        Idiom idiom;
        double x;
        int delta;  // change of the current arpeggio
        bool opensList;
        bool left, right;  // lit arrows
    } cases[] = {
        {Idiom::Pad, 10, -1, false, true, false},          {Idiom::Pad, W - 10, +1, false, false, true},
        {Idiom::Pad, 44, -1, false, true, false},          {Idiom::Pad, W - 44, +1, false, false, true},
        {Idiom::Pad, 46, 0, true, false, false},           {Idiom::Pad, W / 2, 0, true, false, false},
        {Idiom::Phone, 10, -1, false, true, false},        {Idiom::Phone, W / 2 - 1, -1, false, true, false},
        {Idiom::Phone, W / 2 + 1, +1, false, false, true}, {Idiom::Phone, W - 10, +1, false, false, true},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so the popover count and the selection carry nothing over from
        // the case before.
        Arpeggios a;
        EditorWindow window(1024, c.idiom);
        RootView host(QRectF(0, 0, 400, 100));
        auto* bar = host.addSubview(std::make_unique<ObjectView>(QRectF(20, 10, W, H)));
        host.setEngineAllSubviews(a.engine.get());
        TouchDispatcher touches(host);
        a.library().selectObject(2);  // in the middle of the list, so both steps are plain
        const int before = a.library().getObjectNo();
        // Touches are given in the host's coordinates, and the bar starts at x = 20 there. The
        // step or the list comes at touch down, so both are checked before the finger lifts.
        touches.begin(1, QPointF(20 + c.x, 20));
        EXPECT_EQ(a.library().getObjectNo(), before + c.delta) << c.x;
        EXPECT_EQ(a.vc.popovers.size(), c.opensList ? 1u : 0u) << c.x;
        EXPECT_EQ(bar->leftOn(), c.left) << c.x;
        EXPECT_EQ(bar->rightOn(), c.right) << c.x;
        touches.end(1, QPointF(20 + c.x, 20));
        a.clock.advance(0.25);
        EXPECT_FALSE(bar->leftOn() || bar->rightOn()) << "the arrow goes off after the finger lifts";
        if (c.idiom == Idiom::Phone) {
            EXPECT_TRUE(bar->popoverFrame().isEmpty());
        }
    }
}

TEST(ObjectSelector, TheBarShowsTheCurrentArpeggioOrAWordForNone) {
    // Declared before the views, so they are destroyed first and never outlive the engine they
    // use.
    Arpeggios a;
    EditorWindow window;
    ObjectView bar(QRectF(0, 0, W, H));
    bar.setEngineAllSubviews(a.engine.get());
    EXPECT_EQ(bar.shownName(), QStringLiteral("Walk"));
    EXPECT_EQ(bar.part(), -1);
    // Nothing tells the bar about this change: the name is worked out when it is asked for.
    a.engine->m_PopupObjectID = 7;  // another kind of object: no arpeggio is current
    EXPECT_EQ(bar.shownName(), QStringLiteral("arpeggio"));
}

TEST(ObjectSelector, RenamingIsRefusedWhileTheChannelIsThree) {
    Arpeggios a;
    EditorWindow window;
    ObjectDetailView form(QRect(0, 0, 320, 120), a.engine.get());
    EXPECT_EQ(form.nameField()->text(), QStringLiteral("Walk"));
    RootView::setChannel(3);
    // The form does not follow the channel by itself. updateName() brings the field's read-only
    // state up to date, so it is called after each channel change.
    form.updateName();
    EXPECT_FALSE(form.textFieldShouldBeginEditing());
    EXPECT_TRUE(form.nameField()->isReadOnly());
    // Setting the text from code works on a read-only field too, so the return handler has to
    // refuse the rename on its own.
    form.nameField()->setText(QStringLiteral("Stroll"));
    EXPECT_FALSE(form.textFieldShouldReturn());
    EXPECT_TRUE(fs::exists(a.fileOf("Walk")));
    EXPECT_FALSE(fs::exists(a.fileOf("Stroll")));

    RootView::setChannel(0);
    form.updateName();
    EXPECT_FALSE(form.nameField()->isReadOnly());
    form.nameField()->setText(QStringLiteral("Stroll"));
    EXPECT_TRUE(form.textFieldShouldReturn());
    EXPECT_TRUE(fs::exists(a.fileOf("Stroll")));
    EXPECT_FALSE(fs::exists(a.fileOf("Walk")));
}

TEST(ObjectSelector, ARenameThatCannotSucceedKeepsTheArpeggio) {
    Arpeggios a;
    EditorWindow window;
    ObjectDetailView form(QRect(0, 0, 320, 120), a.engine.get());
    // Empty and blank names, a name with a folder separator, one that leads out of the folder, and
    // one that names the folder itself. The same form is used throughout, so a refusal must also
    // put the old name back for the next round.
    for (const char* name : {"", "   ", "a/b", "../Walk2", "."}) {
        form.nameField()->setText(QString::fromUtf8(name));
        EXPECT_FALSE(form.textFieldShouldReturn()) << '"' << name << '"';
        EXPECT_TRUE(fs::exists(a.fileOf("Walk"))) << '"' << name << '"';
        EXPECT_EQ(form.nameField()->text(), QStringLiteral("Walk")) << "the field shows the kept name";
    }
}

// The arpeggiator of the timbre being edited, as a reference into the engine: a write changes the
// sound at once, and the reference is good for as long as the engine is.
CIPolyArpeggiator& editedArpeggiator(CEngine& engine) {
    return engine.m_MORV.m_Arpeggiator[engine.m_MORV.rrprog + engine.m_MORV.currentTimbre];
}

TEST(ObjectSelector, TheFormCopiesTheCurrentEntryAndSavesItsFile) {
    Arpeggios a;
    EditorWindow window;
    ObjectDetailController form(nullptr, a.engine.get());
    // Set to something other than the current entry, so that the 3 found afterwards can only have
    // come from the copy.
    a.library().m_PopupObjectSource = 0;
    form.copyObject();
    EXPECT_EQ(a.library().m_PopupObjectSource, 3u);

    editedArpeggiator(*a.engine).iaTranspose[0] = 5;
    form.saveObject();
    // Overwrites the pattern in memory, so the 5 seen after loading must have come from the file.
    editedArpeggiator(*a.engine).iaTranspose[0] = 0;
    ASSERT_TRUE(a.library().loadArpeggio(1, "Walk"));
    EXPECT_EQ(editedArpeggiator(*a.engine).iaTranspose[0], 5) << "the edited pattern went into the file";

    // The sound's own arpeggio has no file to save into.
    a.library().selectObject(0);
    form.saveObject();
    EXPECT_FALSE(fs::exists(a.fileOf(CArpeggioLibrary::kEmbeddedName)));
}

TEST(ObjectSelector, PasteAndClearLeaveTheArpeggioAndShowItsNameAgain) {
    // Both actions are held to the same result, each with its own library and form.
    for (auto action : {&ObjectDetailController::pasteObject, &ObjectDetailController::clearObject}) {
        Arpeggios a;
        EditorWindow window;
        RootView host(QRectF(0, 0, 400, 100));
        auto* bar = host.addSubview(std::make_unique<ObjectView>(QRectF(20, 10, W, H)));
        host.setEngineAllSubviews(a.engine.get());
        ObjectDetailController form(bar, a.engine.get());
        // A mark in the edited pattern: it would change if the action replaced or emptied the
        // arpeggio. The half-typed name set below must give way to the current one.
        editedArpeggiator(*a.engine).iaTranspose[0] = 5;
        form.detailView()->nameField()->setText(QStringLiteral("half typed"));
        (form.*action)();
        EXPECT_EQ(form.detailView()->nameField()->text(), QStringLiteral("Walk"));
        EXPECT_EQ(a.library().getObjectNo(), 3);
        EXPECT_EQ(editedArpeggiator(*a.engine).iaTranspose[0], 5);
        EXPECT_TRUE(fs::exists(a.fileOf("Walk")));
    }
}

TEST(ObjectSelector, TheNameViewShowsTheEditedTimbresArpeggio) {
    Arpeggios a;
    EditorWindow window;
    ViewArpeggioName name(QRectF(0, 0, 320, 32));
    name.setEngineAllSubviews(a.engine.get());
    a.engine->m_sArpeggioName = "Walk";
    a.engine->m_sArpeggioNameB = "Climb";
    EXPECT_EQ(name.arpeggioName(), QStringLiteral("Walk"));
    // Timbre 0 shows m_sArpeggioName and timbre 1 shows m_sArpeggioNameB. The view picks between
    // them when asked, so switching the timbre is enough.
    a.engine->m_MORV.currentTimbre = 1;
    EXPECT_EQ(name.arpeggioName(), QStringLiteral("Climb"));
    a.engine->m_MORV.currentTimbre = 0;
}

}  // namespace
