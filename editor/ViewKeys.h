#pragma once
// ViewKeys: the on-screen keyboard below the performance page.
//
// A row of equal keys, one per step of the current scale, from the keyboard offset of the
// current channel; held notes (from the screen or from MIDI) are lit, keys carry note
// names and octave numbers, black piano keys a thin marker. It only draws: the page under
// it takes the touches and plays the same notes (KeyboardKeys.h).
#include "editor/EditorProgram.h"
#include "editor/KeyboardKeys.h"
#include "editor/RootView.h"

class ViewKeys : public RootView {
  public:
    ViewKeys(const QRectF& frame, EditorProgram program = EditorProgram::Plugin);

    // Keys that fit the width: 24 on a pad (and the desktop), 18 on a phone.
    static int liveKeyboardRange();
    // The layout the keyboard shows now (empty without an engine).
    KeyboardLayout layout() const;

    // Piano helpers of a note number.
    static bool isBlackKey(int note);
    static double getBlackKeyDisplacement(int note);
    static int getNoteFromWhiteKey(int whiteKey);
    void setSizeOfBlackKey(double size) { fKEYBOARD_BLACKKEY = size; }
    double sizeOfBlackKey() const { return fKEYBOARD_BLACKKEY; }

    // Grey of the separators: black on a pad, lighter on a phone the more transparent the
    // background picture is.
    static double separatorGrey(double backgroundAlpha);

    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    EditorProgram m_program;
    QRectF pianoRect;
    double fKEYBOARD_BLACKKEY = 0.56;
};
