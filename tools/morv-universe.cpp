// Writes the plugin page's background pictures (universe-001.png .. universe-058.png) into
// a folder: morv-universe --output DIR
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "auhost/ui/UniverseImages.h"

int main(int argc, char** argv) {
    const char* output = nullptr;
    // Stopping at i + 1 < argc keeps argv[i + 1] a real argument, so a lone trailing --output
    // falls through to the usage text. If the option is repeated, the last value wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--output") == 0) output = argv[i + 1];
    if (!output) {
        std::fprintf(stderr, "usage: morv-universe --output DIR\n");
        return 2;
    }
    // Painting text-free pictures needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen during construction, so the variable must be set before this.
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(output));
    // Creates the folder itself with any missing parents, and succeeds if it already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "morv-universe: cannot make %s\n", output);
        return 1;
    }
    // Numbering starts at 1 and includes the count; the first failed save ends the run, leaving
    // earlier pictures in place.
    for (int n = 1; n <= kUniverseImageCount; ++n) {
        const QString file = dir.filePath(universeImageName(n) + QStringLiteral(".png"));
        if (!makeUniverseImage(n).save(file, "PNG")) {
            std::fprintf(stderr, "morv-universe: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
