/*
 * Cuts a recording's bytes into pieces and joins such pieces again into the one item the desktop
 * clipboard takes, offered both as WAV data and as a file URL.
 */
#include "app/ui/RecordingPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

std::vector<QByteArray> pasteboardPieces(const QByteArray& data) {
    std::vector<QByteArray> pieces;
    // The last piece takes the remainder: 12 MiB gives 2 + 1 = 3 pieces of 5, 5 and 2 MiB, and
    // empty data gives one empty piece.
    const qsizetype count = data.size() / kPasteboardPieceBytes + 1;
    pieces.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) pieces.push_back(data.mid(i * kPasteboardPieceBytes, kPasteboardPieceBytes));
    return pieces;
}

namespace {
class SystemPasteboard : public RecordingPasteboard {
  public:
    void setAudioItems(const std::vector<QByteArray>& items, const QString& path) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return;
        QByteArray whole;
        for (const QByteArray& piece : items) whole += piece;
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("audio/wav"), whole);
        mime->setUrls({QUrl::fromLocalFile(path)});
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        clipboard->setMimeData(mime);
    }
};
}  // namespace

RecordingPasteboard& RecordingPasteboard::system() {
    static SystemPasteboard pasteboard;
    return pasteboard;
}
