/*
 * Turns a font name into a QFont. The name is looked up in a table of patterns, fontconfig matches
 * the pattern to an installed face, and the face's family, weight and slant are set on the font.
 * Matches are kept in a cache guarded by a mutex, so fontconfig is asked once per name for the
 * life of the process.
 */
#include "platform/ui/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <QPaintDevice>
#include <map>
#include <mutex>

namespace morv::ui {

namespace {
struct Face {
    QString family;
    int weight = FC_WEIGHT_REGULAR;
    bool italic = false;
};

// The names the editor uses; any other name goes to fontconfig as it stands.
struct NamedFont {
    const char* name;
    const char* pattern;
};
constexpr NamedFont kNamedFonts[] = {
    {"Helvetica", "Helvetica"},
    {"Helvetica-Light", "Helvetica:light"},
    {"Helvetica-Bold", "Helvetica:bold"},
    {"HelveticaNeue", "Helvetica"},
    {"HelveticaNeue-Light", "Helvetica:light"},
    {"HelveticaNeue-Bold", "Helvetica:bold"},
    {"ArialMT", "Arial"},
    {"Arial-BoldMT", "Arial:bold"},
    {"Trebuchet MS", "Trebuchet MS"},
    // The power and standby signs live in DejaVu Sans.
    {"UnicodeIECsymbol", "DejaVu Sans"},
};

Face matchFace(const QString& pattern) {
    Face face;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.toUtf8().constData()));
    if (!pat) return face;
    // Fontconfig needs both substitutions, the configured rules and then the defaults, before it
    // can match properly.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* family = nullptr;
        // The string belongs to the match, so it is copied before that pattern is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
            face.family = QString::fromUtf8(reinterpret_cast<const char*>(family));
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) face.weight = weight;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
            face.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return face;
}

// Takes the heaviest step the value reaches, so the tests must run from bold down; a weight
// between light and regular gives Light.
QFont::Weight qtWeight(int fcWeight) {
    if (fcWeight >= FC_WEIGHT_BOLD) return QFont::Bold;
    if (fcWeight >= FC_WEIGHT_DEMIBOLD) return QFont::DemiBold;
    if (fcWeight >= FC_WEIGHT_MEDIUM) return QFont::Medium;
    if (fcWeight >= FC_WEIGHT_REGULAR) return QFont::Normal;
    if (fcWeight >= FC_WEIGHT_LIGHT) return QFont::Light;
    return QFont::ExtraLight;
}

const Face& faceFor(const QString& name) {
    static std::mutex mutex;
    static std::map<QString, Face> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, matchFace(fontPattern(name))).first;
    // Map entries stay put when others are added and none is erased, so the reference outlives the
    // lock.
    return it->second;
}
}  // namespace

QString fontPattern(const QString& name) {
    for (const NamedFont& f : kNamedFonts)
        if (name == QLatin1String(f.name)) return QString::fromLatin1(f.pattern);
    return name;
}

QString fontFamilyFor(const QString& name) {
    return faceFor(name).family;
}

QFont font(const QString& name, double size, const QPaintDevice* device) {
    const Face& face = faceFor(name);
    QFont f(face.family);
    f.setWeight(qtWeight(face.weight));
    f.setItalic(face.italic);
    const int dpi = device ? device->logicalDpiY() : 96;
    // Size 16 at 96 dpi becomes 12 pt, which is 16 pixels again. The floor of 0.1 keeps the size
    // positive, as Qt requires.
    f.setPointSizeF(std::max(0.1, size) * 72.0 / (dpi > 0 ? dpi : 96));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace morv::ui
