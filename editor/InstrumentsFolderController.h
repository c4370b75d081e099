#pragma once
// The folder picker: every folder of the instrument library as one indented list (the
// library itself first, each folder followed by its own sub-folders), for the save dialog
// to choose where a sound goes. The right button says "Copy" for the set list, where a
// sound is copied and the original stays; elsewhere it says "Move".
#include <QRectF>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/NavigationStack.h"

class QVBoxLayout;

// Receives the picked folder ("" for the library itself, else "A/B/") and whether the sound
// is to be copied there rather than moved.
class InstrumentsFolderDelegate {
  public:
    virtual ~InstrumentsFolderDelegate() = default;
    virtual void setInstrumentFolder(const std::string& folder, bool copy) = 0;
};

class InstrumentsFolderController : public morv::ui::NavigationPage {
  public:
    static constexpr int kRowHeight = 40;
    static constexpr int kIconSize = 32;
    static constexpr const char* kSetlist = "setlist/";

    explicit InstrumentsFolderController(QRectF frame);

    // The folders listed, the library first.
    const std::vector<std::filesystem::path>& content() const { return m_content; }
    long long numEntries() const { return m_numEntries; }
    // Where a row's icon and label start.
    static int iconX(int depth) { return kIconSize * depth + 20; }
    int depthOf(int row) const;
    QWidget* rowWidget(int row) const;
    int selectedRow() const { return m_selected; }

    const std::string& subFolder() const { return m_subFolder; }
    QString moveTitle() const;
    void setDelegate(InstrumentsFolderDelegate* delegate) { m_delegate = delegate; }

    void selectRow(int row);
    void move();
    void cancel();
    // The picker in a navigation stack, with "Cancel" in the strip underneath.
    static std::unique_ptr<morv::ui::NavigationStack> inNavigationStack(
        std::unique_ptr<InstrumentsFolderController> picker);

  private:
    class Row;
    void fill();
    void build();

    long long m_numEntries = 0;
    int m_baseIndent = 0;
    std::vector<std::filesystem::path> m_content;
    QRectF m_Frame;
    std::string m_subFolder;
    InstrumentsFolderDelegate* m_delegate = nullptr;
    std::vector<QWidget*> m_rows;
    int m_selected = -1;
};
