#pragma once
// GUIWavetable: the display of the user wavetable loaded into wavetable slot 0 or 1 of the
// edited timbre: every wave of the table as a stacked trace, the wave at the current
// position highlighted, the file name and two arrows. A tap on the left or right part steps
// to the previous or next wavetable of the library; a tap in the middle opens the wavetable
// browser, for which the display loads picked files and imports the player's audio files.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/RootView.h"
#include "moduleeditor/WavetableAccessDelegate.h"

class CWavetable;
class cGUIModulBase;

class GUIWavetable : public RootView, public WavetableAccessDelegate {
  public:
    static constexpr double kInset = 6;
    static constexpr double kRedrawSeconds = 1.0 / 60;
    // Where the browser is opened (its table frame, in points).
    static QRectF browserFrame() { return QRectF(859, 0, 90, 450); }

    GUIWavetable(int parameter, cGUIModulBase* modul, const QRectF& frame);
    ~GUIWavetable() override;

    int slot() const { return m_parameter & 0xFFFF; }
    QRectF waveRect() const { return m_waveRect; }
    const std::string& subFolder4Import() const { return m_subFolder4Import; }
    // The table shown, or null without an engine or for a slot other than 0 and 1.
    CWavetable* table() const;

    // The vertical place of wave n of N (as a share of the height) and its scale: one wave
    // fills the height, several are stacked from 0.84 (the first) to 0.08 (the last).
    static float waveBase(unsigned n, unsigned count);
    static float waveScale(unsigned count);
    // The highlighted wave's place for the table's remembered position.
    static float positionBase(float position);
    // The points of wave n (or, with n < 0, of the wave at the current position), one per
    // point of the width: as many as the area is wide, however wide.
    std::vector<QPointF> tracePoints(int n) const;
    // The name drawn: the slot's path below "wavetables" without extension, shortened from
    // the front with "..." to fit 0.86 of the width.
    QString fileName() const;
    QString fittedName(double width) const;

    void loopDisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;

    void openWavetables();
    void openMenu();

    // --- WavetableAccessDelegate ---
    void loadWavetable(const std::filesystem::path& url) override;
    void addWavetables(const std::string& folder) override;

    // The files the player picked for import: each is copied into the import folder; the
    // first that copied is then loaded from the library. Files that could not be copied are
    // reported together. Returns the copies made.
    std::vector<std::filesystem::path> documentPickerDidPick(const std::vector<std::filesystem::path>& urls);

    // What shows the file picker (a file dialog; tests put their own in).
    using FilePicker = std::function<void(GUIWavetable& display)>;
    static void setFilePicker(FilePicker picker);

  private:
    void presentFilePicker();
    void drawName(QPainter& painter, const QRectF& drawn);
    void drawArrows(QPainter& painter, const QRectF& drawn);

    QRectF m_waveRect;
    QRectF m_labelRect;
    int m_parameter;
    cGUIModulBase* m_modul;
    QString m_text;
    bool showdetail = false;
    std::string m_subFolder4Import;
    bool inDraw = false;
};
