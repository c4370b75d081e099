// morv-controls: opens the module editor's controls in a window, bound to a live engine, for
// looking at them and trying them with the mouse. A developer tool; neither program opens
// these controls.
//
//   morv-controls [--midi-edit]
#include <QApplication>
#include <cstring>

#include "editor/EditorContext.h"
#include "engine/iEngine.h"
#include "moduleeditor/GUIButton.h"
#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/GUIRadioButtons.h"
#include "moduleeditor/GUISlider.h"
#include "moduleeditor/GUIValueButton.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/ViewKnob.h"
#include "moduleeditor/ViewPButton.h"
#include "moduleeditor/ViewPowerButton.h"
#include "moduleeditor/ViewSlider.h"
#include "moduleeditor/cGUIModulBase.h"
#include "platform/ui/Canvas.h"

namespace {
// A dark strip of the effect pages' controls above a light panel of the module panels' ones.
std::unique_ptr<RootView> buildSheet(CEngine& engine, cGUIModulBase& panel) {
    auto sheet = std::make_unique<RootView>(QRectF(0, 0, 720, 420));
    sheet->setBackgroundColor(QColor::fromRgbF(0.05, 0.05, 0.12));
    const int viewKnobIds[] = {148, 20, 21, 22};
    for (int i = 0; i < 4; ++i)
        sheet->addSubview(std::make_unique<ViewKnob>(viewKnobIds[i], QPointF(50 + 90 * i, 55), 30, i >= 2));
    sheet->addSubview(std::make_unique<ViewSlider>(2500, QString(), QRectF(400, 10, 30, 150)));
    sheet->addSubview(std::make_unique<ViewPowerButton>(30, QRectF(450, 20, 60, 60)));
    sheet->addSubview(std::make_unique<ViewPButton>(32, QRectF(530, 30, 90, 40)));

    auto* back = sheet->addSubview(std::make_unique<RootView>(QRectF(0, 180, 720, 240)));
    back->setBackgroundColor(QColor::fromRgbF(0.78, 0.8, 0.82));
    sheet->addSubview(std::make_unique<GUIHeader>(QRectF(10, 180, 300, 36), &panel, "OSC 1"));
    sheet->addSubview(std::make_unique<GUIKnob>(24, QRectF(10, 220, 70, 84), false));
    sheet->addSubview(std::make_unique<GUIKnob>(25, QRectF(80, 220, 70, 84), true));
    sheet->addSubview(std::make_unique<GUISlider>(2501, QRectF(160, 220, 40, 150)));
    sheet->addSubview(std::make_unique<GUIButton>(27, QRectF(220, 230, 80, 30), "SYNC"));
    sheet->addSubview(std::make_unique<GUIValueButton>(344, QRectF(220, 270, 80, 30), QStringList{"MONO", "POLY"},
                                                       std::vector<int>{1, 2}));
    sheet->addSubview(
        GUIRadioButtons::create(6, &panel, QRectF(320, 220, 80, 24), {"SINE", "SAW", "S&H LFO4"}, "WAVE"));
    sheet->setEngineAllSubviews(&engine);
    return sheet;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EditorContext context;
    morv::ui::UiContext::Scope scope(context);
    RootView::setUiwidth(1024);
    RootView::setMidiEdit(argc > 1 && std::strcmp(argv[1], "--midi-edit") == 0);
    auto engine = std::make_unique<CEngine>();  // far too large for the stack
    cGUIModulBase panel(nullptr, 1);
    morv::ui::Canvas canvas(context, buildSheet(*engine, panel));
    canvas.resize(720, 420);
    canvas.setWindowTitle(QStringLiteral("Morvaline module editor controls"));
    canvas.show();
    return app.exec();
}
