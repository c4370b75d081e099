/*
 * Builds the table of menu rows at compile time, next to a table of menu titles. build() fills a
 * Builder menu by menu: begin() opens a menu, the helpers append rows to it and end() closes the
 * table, which is then copied to gaMenuResource. Menus nest by id only: a submenu row names the id
 * of another menu, whose rows come later in the same flat table. Values are unique within a menu
 * at most, so a value means something only together with its menu.
 */
#include "editor/ModuleEditorMenus.h"

#include "editor/MenuTexts.h"

namespace {
using namespace module_menu;

using morv::menu_text::numbered;
using morv::menu_text::Text;

// Numbers from 1: series<12>("Formant ") gives "Formant 1" to "Formant 12".
template <size_t N>
constexpr std::array<Text, N> series(const char* before) {
    std::array<Text, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = numbered(before, int(i) + 1);
    return t;
}

// The rows keep pointers into these arrays, so they must have static storage; a local array would
// not do for the constant table.
constexpr auto kFormants = series<12>("Formant ");
constexpr auto kSlopes = series<12>("Slope ");
constexpr auto kNegSlopes = series<9>("NegSlope ");
constexpr auto kRhythms = series<10>("R");
constexpr auto kShapes = series<6>("Shape ");
constexpr auto kFMShapes = series<6>("FM ");
// The two-digit pulses have no blank before their number.
constexpr auto kResoPulses = [] {
    std::array<Text, 12> t{};
    // Both forms come to 11 characters: "ResoPulse 9" and "ResoPulse10".
    for (int i = 1; i <= 12; ++i) t[size_t(i - 1)] = numbered(i < 10 ? "ResoPulse " : "ResoPulse", i);
    return t;
}();

struct Builder {
    // One place more than the counted rows, for the end row. A row too many writes past the array,
    // which a constant expression may not do, so the build stops.
    std::array<sMenuItem, kMenuResourceRows + 1> rows{};
    size_t count = 0;
    int32_t menu = 0;
    int32_t rowNo = 0;

    // Rows belong to this menu until the next begin(). Numbering restarts at 0, so opening the
    // same id twice would give two rows the same number.
    constexpr void begin(int32_t id) {
        menu = id;
        rowNo = 0;
    }
    constexpr void put(int32_t kind, int32_t sub, int32_t value, const char* title, const char* longTitle) {
        // Breaks and submenu rows take a number too: in kSpectrumPresets "Impulse" is row 0, the
        // basic waves are 1 to 5, the families 6 to 11, the break 12 and "Copy" 13.
        rows[count++] = sMenuItem{menu, rowNo++, kind, sub, value, 0, {}, title, longTitle};
    }
    // `text` is shown in the menu's cells; `title` (when given) in compact fields.
    constexpr void item(int32_t value, const char* text, const char* title = nullptr) {
        // A null title falls back to the text, so "Keytrack" serves both places, while "MPE
        // Timbre" is shortened to "Timbre" in compact fields.
        put(kMenuItem, 0, value, title ? title : text, text);
    }
    template <size_t N>
    constexpr void items(int32_t firstValue, const std::array<Text, N>& titles) {
        // Stores pointers, not copies of the titles; the values count up by one from firstValue.
        for (size_t i = 0; i < N; ++i) item(firstValue + int32_t(i), titles[i].s);
    }
    constexpr void submenu(const char* text, int32_t sub) { put(kMenuSubmenu, sub, 0, text, text); }
    constexpr void sectionBreak() { put(kMenuBreak, 0, 0, "", ""); }
    // Bypasses put() so that the row carries menu 0 and row 0 whichever menu is open. Nothing may
    // be added after it.
    constexpr void end() { rows[count++] = sMenuItem{0, 0, kMenuEnd, 0, 0, 0, {}, "", ""}; }

    // The waveform families of the spectrum and oscillator menus: one submenu each, ids
    // first .. first + 5, with the same rows (values 5 to 63) under both parents.
    constexpr void waveFamilies(int32_t first) {
        // The ids have to match those opened by waveFamilyMenus() with the same argument: with
        // 4000, "Slope" points to 4004, the menu that holds values 43 to 54.
        submenu("Formant", first);
        submenu("Vocal", first + 1);
        submenu("Partial", first + 2);
        submenu("ResoPulse", first + 3);
        submenu("Slope", first + 4);
        submenu("NegSlope", first + 5);
    }
    constexpr void waveFamilyMenus(int32_t first) {
        // Opens menus of its own, so call it only when the parent has all its rows; a row added
        // afterwards would land in the "NegSlope" menu.
        begin(first);
        // The families join without gaps: 5 to 16, 17 to 23, 24 to 30, 31 to 42, 43 to 54 and 55
        // to 63. A thirteenth formant would take 17, which is "VocSource".
        items(5, kFormants);
        begin(first + 1);
        item(17, "VocSource");
        item(18, "VocFilter");
        item(19, "Vocal A");
        item(20, "Vocal E");
        item(21, "Vocal I");
        item(22, "Vocal O");
        item(23, "Vocal U");
        begin(first + 2);
        item(24, "Add 3");
        item(25, "Add 5");
        item(26, "Octave");
        item(27, "Quint");
        item(28, "Prime 1");
        item(29, "Prime 2");
        item(30, "not Prime");
        begin(first + 3);
        items(31, kResoPulses);
        begin(first + 4);
        items(43, kSlopes);
        begin(first + 5);
        items(55, kNegSlopes);
    }
    // Both callers pass 0, which gives 0 to 4, just below the first formant at 5.
    constexpr void basicWaves(int32_t first) {
        item(first, "Sawtooth");
        item(first + 1, "Parabolic");
        item(first + 2, "Square");
        item(first + 3, "Triangle");
        item(first + 4, "Sine");
    }
};

constexpr Builder build() {
    Builder b;

    b.begin(kSpectrumPresets);
    // Rows appear in the order they are added, whatever their values. Value 64 is "Custom wave" in
    // kOscWaveform.
    b.item(64, "Impulse");
    b.basicWaves(0);
    // The oscillator menu uses 2000 for the same families, so the rows of the two parents keep
    // separate menu ids although their values agree.
    b.waveFamilies(4000);
    b.sectionBreak();
    // Starts at 1001 to stay clear of the wave values 0 to 64 in the same menu.
    b.item(1001, "Copy");
    b.item(1002, "Paste");
    b.item(1003, "Paste mirrored");
    b.sectionBreak();
    b.item(1004, "Randomize");
    b.waveFamilyMenus(4000);

    b.begin(kUnisonMode);
    b.item(1, "1/voice");
    b.item(2, "2/voice");
    b.item(3, "3/voice");
    b.item(4, "4/voice");
    // The value is the number of voices itself, hence the step from 4 to 8.
    b.item(8, "8/voice");

    b.begin(kEnvelopePresets);
    b.item(0, "AD");
    b.item(1, "ADR");
    b.item(2, "ADSR");
    b.item(3, "AD1D2R");
    b.item(4, "16th");
    b.item(5, "Loop");
    b.submenu("Rhythmic...", 1200);
    b.sectionBreak();
    b.item(1001, "Copy");
    b.item(1002, "Paste");
    // Opened only after "Copy" and "Paste", which still belong to kEnvelopePresets. The rhythms
    // take 51 to 60.
    b.begin(1200);
    b.items(51, kRhythms);

    b.begin(kVoiceMode);
    b.item(1, "monophonic");
    b.item(2, "polyphonic");

    b.begin(kClockUnit);
    b.item(0, "1/32");
    b.item(1, "1/16");
    b.item(2, "1/8");
    b.item(3, "1/4");
    b.item(4, "1/2");
    b.item(5, "1/1");
    b.sectionBreak();
    // Each section adds 10 to the plain value: 1/8 is 2, 1/8 T is 12 and 1/8 D is 22.
    b.item(10, "1/32 T");
    b.item(11, "1/16 T");
    b.item(12, "1/8 T");
    b.item(13, "1/4 T");
    b.item(14, "1/2 T");
    b.item(15, "1/1 T");
    b.sectionBreak();
    b.item(20, "1/32 D");
    b.item(21, "1/16 D");
    b.item(22, "1/8 D");
    b.item(23, "1/4 D");
    b.item(24, "1/2 D");
    b.item(25, "1/1 D");

    b.begin(kArpRunMode);
    b.item(0, "Up");
    b.item(1, "Down");
    b.item(2, "Exclusive");
    b.item(3, "Inclusive");
    b.item(4, "Random");
    b.item(5, "Skip");

    b.begin(kArpTrigger);
    b.item(0, "Standard");
    b.item(1, "Key latch");
    b.item(2, "Key sync");

    b.begin(kArpOperations);
    b.item(0, "randomize", "");
    b.item(1, "rotate left", "");
    b.item(2, "rotate right", "");
    // A break uses up a row number but no value, so the next item goes on with 3.
    b.sectionBreak();
    b.item(3, "randomize all", "");
    b.item(4, "rotate left all", "");
    b.item(5, "rotate right all", "");
    b.sectionBreak();
    b.item(6, "reset", "");
    b.item(7, "reset all elements", "");
    b.item(8, "reset all arp tracks", "");

    b.begin(kSpectrumConfiguration);
    b.item(0, "6 Oscillator", "6 Osc");
    b.item(1, "6 Oscillator 1:2", "6 Osc 1:2");
    b.item(2, "6 Oscillator 1:2:3", "6 Osc 1:2:3");
    b.item(3, "6 Oscillator 1:2:3:4:5:6", "6 Osc 1:2:3:4:5:6");
    b.item(4, "4 Oscillator 1:2", "4 Osc 1:2");
    b.item(5, "3 Oscillator", "3 Osc");
    b.item(6, "2 Oscillator", "2 Osc");
    b.item(7, "2 Oscillator 1:2", "2 Osc 1:2");
    b.item(8, "1 Oscillator", "1 Osc");

    // Here the compact fields show the longer text and the cells only the kind.
    b.begin(kOverdrive);
    b.item(0, "Hard", "Hard distortion");
    b.item(1, "Soft", "Soft distortion");
    b.item(2, "Tape", "Tape distortion");
    b.item(3, "Tube", "Tube distortion");

    b.begin(kShaperShape);
    b.item(0, "Custom");
    b.sectionBreak();
    // Takes 1 to 6 and the FM shapes 7 to 12, so the single items go on at 13.
    b.items(1, kShapes);
    b.items(7, kFMShapes);
    b.item(13, "Buchla 259");
    b.item(14, "Serge Fold");
    b.item(15, "Free 3");

    b.begin(kModulationSource);
    // This menu and its submenus 1300, 1302 and 1304 share one range of values: 0 to 46 without 19
    // and 20, each used once. The value alone therefore tells the source, and a new source needs a
    // value that none of the four uses.
    b.item(0, "no Modulation", "");
    b.item(1, "Keytrack");
    b.item(3, "Velocity");
    b.item(4, "Aftertouch");
    b.item(13, "ModWheel");
    b.submenu("ADSR", 1300);
    b.submenu("MultiEnvelope", 1302);
    b.submenu("LFO", 1304);
    b.item(35, "Key alternate");
    b.item(36, "Key random");
    b.item(37, "MPE Timbre", "Timbre");
    b.item(38, "Note Off Velocity", "Off Velo");
    b.item(14, "Pitchbend");
    b.item(2, "Pitch");

    b.begin(1300);
    // For ADSR n the value is 4 + n, with velocity 20 + n and with the mod wheel 38 + n: ADSR
    // 3*ModWheel is 41.
    b.item(5, "ADSR 1");
    b.item(6, "ADSR 2");
    b.item(7, "ADSR 3");
    b.item(8, "ADSR 4");
    b.item(21, "ADSR 1*Velocity", "ADSR 1*Vel");
    b.item(22, "ADSR 2*Velocity", "ADSR 2*Vel");
    b.item(23, "ADSR 3*Velocity", "ADSR 3*Vel");
    b.item(24, "ADSR 4*Velocity", "ADSR 4*Vel");
    b.item(39, "ADSR 1*ModWheel", "ADSR 1*MW");
    b.item(40, "ADSR 2*ModWheel", "ADSR 2*MW");
    b.item(41, "ADSR 3*ModWheel", "ADSR 3*MW");
    b.item(42, "ADSR 4*ModWheel", "ADSR 4*MW");

    b.begin(1302);
    b.item(27, "MEG 1");
    b.item(28, "MEG 2");
    b.item(29, "MEG 3");
    b.item(30, "MEG 4");
    b.item(31, "MEG 1*Velocity", "MEG 1*V");
    b.item(32, "MEG 2*Velocity", "MEG 2*V");
    b.item(33, "MEG 3*Velocity", "MEG 3*V");
    b.item(34, "MEG 4*Velocity", "MEG 4*V");
    b.item(43, "MEG 1*ModWheel", "MEG 1*MW");
    b.item(44, "MEG 2*ModWheel", "MEG 2*MW");
    b.item(45, "MEG 3*ModWheel", "MEG 3*MW");
    b.item(46, "MEG 4*ModWheel", "MEG 4*MW");

    b.begin(1304);
    b.item(9, "LFO 1");
    b.item(10, "LFO 2");
    b.item(11, "LFO 3");
    b.item(12, "LFO 4");
    b.item(25, "LFO 1*Velocity");
    b.item(26, "LFO 2*Velocity");
    // These products follow no fixed offset from their LFO, so their values cannot be computed
    // from the LFO's number.
    b.item(16, "LFO 1*EG 2");
    b.item(17, "LFO 2*ModWheel");
    b.item(18, "LFO 3*Aftertouch");
    b.item(15, "LFO 4*Timbre CC74", "LFO 4*Timbre");

    b.begin(kModuleInput);
    // The values are distinct from those of kModulators (30 to 41), which hangs below this menu.
    // Rows are grouped by kind, not sorted by value.
    b.item(0, "(open)", "");
    b.sectionBreak();
    b.item(1, "Oscillator 1", "OSC 1");
    b.item(2, "Oscillator 2", "OSC 2");
    b.item(3, "Oscillator 3", "OSC 3");
    b.item(24, "WAVES Osc 1", "WT 1");
    b.item(25, "WAVES Osc 2", "WT 2");
    b.sectionBreak();
    b.item(11, "Subharmonic Osc", "SUBHARM");
    b.item(16, "Spectrum Osc", "SPEC OSC");
    b.item(20, "Spectrum Osc L", "SPEC L");
    b.item(21, "Spectrum Osc R", "SPEC R");
    b.item(4, "White Noise", "WHITE");
    b.item(5, "Pink Noise", "PINK");
    b.sectionBreak();
    b.item(7, "Mixer", "MIX");
    b.item(17, "Mixer (dark)", "MIX D");
    b.item(19, "Mixer (light)", "MIX L");
    b.item(14, "Submix 1-3", "MIX 1-3");
    b.item(15, "Submix 4-5", "MIX 4-5");
    b.sectionBreak();
    b.item(9, "Filter 1", "FILTER 1");
    b.item(13, "Filter 2", "FILTER 2");
    b.item(50, "Filter 1+2", "FLTR 1+2");
    b.item(12, "Formant Filter", "FORMANT");
    b.item(18, "Vocal Filter", "VOCAL");
    b.sectionBreak();
    b.item(10, "Karplus", "KARPLUS");
    b.item(6, "Ring Modulator", "RINGMOD");
    b.item(8, "Wave Shaper", "SHAPER");
    b.sectionBreak();
    b.submenu("Modulators", kModulators);

    // Three families of modulators, and a break after the last: a fourth, empty section.
    b.begin(kModulators);
    // Not the numbers of kModulationSource: MEG 1 is 30 here and 27 there.
    b.item(30, "MEG1");
    b.item(31, "MEG2");
    b.item(32, "MEG3");
    b.item(33, "MEG4");
    b.sectionBreak();
    b.item(34, "ADSR1");
    b.item(35, "ADSR2");
    b.item(36, "ADSR3");
    b.item(37, "ADSR4");
    b.sectionBreak();
    b.item(38, "LFO1");
    b.item(39, "LFO2");
    b.item(40, "LFO3");
    b.item(41, "LFO4");
    b.sectionBreak();

    b.begin(kVocalFilter);
    b.item(0, "Vocal A");
    b.item(1, "Vocal E");
    b.item(2, "Vocal I");
    b.item(3, "Vocal O");
    b.item(4, "Vocal U");
    b.item(5, "Notches");
    b.item(6, "Peaks");
    b.item(7, "Octave");
    b.item(8, "Comb I");
    b.item(9, "Comb II");
    b.item(10, "OctNotch");
    // Gives 11 to 15 rows of their own under the title of value 4, so in this menu a title does
    // not identify a value.
    for (int32_t v = 11; v <= 15; ++v) b.item(v, "Vocal U");

    b.begin(kLFOWaveform);
    b.item(0, "Sine");
    // As with the overdrive, the compact fields get the longer word here.
    b.item(1, "Tri", "Triangle");
    b.item(2, "Square");
    b.item(3, "RmpUp", "RampUp");
    b.item(4, "RmpDn", "RampDown");
    b.item(5, "S&H");
    b.item(6, "Rand", "Random");

    b.begin(kLFOSync);
    b.item(0, "Sync'd (one LFO for all voices)", "Sync'd");
    b.item(1, "Tempo", "Tempo sync'd");
    b.item(2, "Random phase", "Random");
    b.item(3, "Key sync'd", "Key");

    b.begin(kOscWaveform);
    b.basicWaves(0);
    b.waveFamilies(2000);
    b.item(64, "Custom wave");
    // Comes after "Custom wave" because it leaves the parent menu.
    b.waveFamilyMenus(2000);

    b.begin(kFilterType);
    // Grouped by kind, so the values run out of order: 0, 6, 7, 4, then 1, 5, 8, then 2, 3. A new
    // type can take 9 wherever its row stands.
    b.item(0, "24dB Low Pass", "24dB LP");
    b.item(6, "24dB Low Pass ladder", "24dB LP cc");
    b.item(7, "18dB Low Pass ladder", "18dB LP");
    b.item(4, "12dB Low Pass", "12dB LP");
    b.sectionBreak();
    b.item(1, "24dB High Pass", "24dB HP");
    b.item(5, "12dB High Pass", "12dB HP");
    b.item(8, "6dB High Pass", "6dB HP");
    b.sectionBreak();
    b.item(2, "12dB Band Pass", "12dB Band");
    b.item(3, "12dB Notch");

    b.begin(kFormantFilterType);
    b.item(0, "Peak filter");
    b.item(1, "Notch filter");

    b.begin(kSpectrumCommands);
    b.item(51, "Copy spectrum");
    b.item(52, "Paste spectrum");
    b.sectionBreak();
    b.item(53, "Make peaks");
    b.item(54, "Make notches");
    b.sectionBreak();
    b.item(55, "Randomize");
    b.item(56, "Randomize all");
    b.sectionBreak();
    // The presets use 1 to 15 and the commands above them 51 to 56, so the two groups cannot
    // collide. "Vocal A" is 11 here but 0 in kVocalFilter.
    b.item(1, "String body");
    b.item(2, "Combo");
    b.item(3, "Resonant");
    b.item(4, "Multiband");
    b.item(5, "HighLow");
    b.item(6, "Metallica");
    b.item(7, "Dark side");
    b.item(8, "Unreal");
    b.item(9, "Fancy");
    b.item(10, "Peak&Valley");
    b.item(11, "Vocal A");
    b.item(12, "Vocal E");
    b.item(13, "Vocal I");
    b.item(14, "Vocal O");
    b.item(15, "Vocal U");

    b.begin(kGeneratorAlgorithm);
    b.item(0, "Additive generator", "Additive");
    b.item(1, "Walsh generator", "Walsh");
    b.item(2, "Wavelet generator", "Wavelet");
    b.item(3, "Operator generator", "Operator");

    b.end();
    return b;
}

// Being constexpr, it forces the whole build into the compiler, where a title or row that does not
// fit is an error.
constexpr Builder kBuilt = build();
// Catches the opposite case, too few rows, which would leave zeroed entries behind the end row.
// Adding or removing a row means changing kMenuResourceRows with it.
static_assert(kBuilt.count == kMenuResourceRows + 1, "the menu table holds its rows and the end row");
}  // namespace

// Initialized from a constant, so it is ready before the constructors of other globals run.
const std::array<sMenuItem, kMenuResourceRows + 1> gaMenuResource = kBuilt.rows;

// Not every menu has an entry: 1200 and the wave families have none. The row with id 0 comes last.
// A row too many fails to compile, while a missing one would leave a zeroed entry after it.
const std::array<sMenuTitle, kMenuTitleRows + 1> gaMenuTitles = {{
    {kOscWaveform, "Waveform", 600},
    {kFilterType, "Filter typ", 500},
    {kFormantFilterType, "Formant filter typ", 240},
    {kEnvelopePresets, "Envelope", 500},
    {kVoiceMode, "Voice mode", 240},
    {kUnisonMode, "Unison mode", 280},
    {kArpRunMode, "Arp run mode", 280},
    {kVocalFilter, "Vocal Filter", 280},
    {kArpTrigger, "Arp trigger", 200},
    {kClockUnit, "Clock unit", 300},
    {kArpOperations, "Arp operations", 480},
    {kOverdrive, "Overdrive", 240},
    {kGeneratorAlgorithm, "Generator algorithm", 260},
    {kSpectrumPresets, "Spectrum", 600},
    {kShaperShape, "Shape", 150},
    {kModulationSource, "Modulation", 700},
    {1300, "Envelopes", 700},
    {1302, "MultiEnvelopes", 700},
    {1304, "LFO", 700},
    {kLFOWaveform, "Waveform", 370},
    {kLFOSync, "Synchronisation", 240},
    {kModuleInput, "Module input", 500},
    {kModulators, "Modulators", 500},
    {0, "", 500},
}};

// The span includes the end row, so its size is one more than the number of real rows and a loop
// has to stop at kMenuEnd.
std::span<const sMenuItem> moduleMenuResource() { return gaMenuResource; }

// Includes the closing row with id 0 as well.
std::span<const sMenuTitle> moduleMenuTitles() { return gaMenuTitles; }
