#pragma once
// The pasteboard a finished recording is copied to, as audio.
//
// A recording goes onto the pasteboard in pieces of at most 5 MiB, one item each, so that a
// program pasting it never has to take one huge item. The desktop's clipboard holds a single
// item, so the system pasteboard joins the pieces again under the audio type and adds the
// file's address, which file managers and audio editors paste as the file itself.
#include <QByteArray>
#include <QString>
#include <vector>

inline constexpr qsizetype kPasteboardPieceBytes = 0x500000;

// The pieces of `data`: length / 5 MiB + 1 of them, so an exact multiple ends in an empty one.
std::vector<QByteArray> pasteboardPieces(const QByteArray& data);

class RecordingPasteboard {
  public:
    virtual ~RecordingPasteboard() = default;
    // Replaces what the pasteboard holds by these items of audio, from the file at `path`.
    virtual void setAudioItems(const std::vector<QByteArray>& items, const QString& path) = 0;

    // The desktop's clipboard.
    static RecordingPasteboard& system();
};
