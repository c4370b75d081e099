/*
 * Reads the folder tree of the library once, when the picker is built, and lets the user choose
 * one entry. The paths are collected depth first into m_content and one Row is made for each, so
 * the same index stands for a folder there and for its widget in m_rows. A click passes from the
 * Row to selectRow, which turns the path into the text kept in m_subFolder. Pressing the right
 * button hands that text to the delegate and then asks the stack to close; cancelling tells the
 * delegate nothing.
 */
#include "editor/InstrumentsFolderController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "library/CInstrumentLibrary.h"
#include "library/LibrarySort.h"
#include "platform/core/Log.h"
#include "platform/ui/Images.h"
#include "platform/ui/UiContext.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;
using morv::ui::NavigationStack;
using morv::ui::widget_style::widgetFont;

namespace {

const QString kFolderIcon = QStringLiteral("folderIcon");

// A folder: a tab and a body in the browsers' folder blue.
void drawFolderIcon(QPainter& p, QSizeF size) {
    // All parts scale with the size. At 32 by 32 the tab runs from y 7 to 13.4 and the body from y
    // 9.6 to 25.6, so the body, painted second, covers the lower edge of the tab.
    const double w = size.width(), h = size.height();
    QPainterPath tab;
    tab.addRoundedRect(QRectF(w * 0.1, h * 0.22, w * 0.36, h * 0.2), 2, 2);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(tab, QColor::fromRgbF(0.4, 0.6, 0.95));
    QPainterPath body;
    body.addRoundedRect(QRectF(w * 0.1, h * 0.3, w * 0.8, h * 0.5), 3, 3);
    p.fillPath(body, QColor::fromRgbF(0.5, 0.7, 1.0));
}

// Must run before a Row is made, because the Row asks for the image by this name. Later pickers
// find it registered already.
void ensureFolderIcon() {
    if (!morv::ui::hasImage(kFolderIcon))
        morv::ui::registerImage(kFolderIcon, QSizeF(32, 32), drawFolderIcon);
}

// Every folder below `folder`, each followed by its own sub-folders, in the library's
// order. Links are not entered: they could lead out of the library or round in circles.
void addFolders(const fs::path& folder, int depth, std::vector<fs::path>& out) {
    // Bounds the recursion. The limit itself is still allowed: with a limit of 2, the calls with
    // depth 0, 1 and 2 run and folders three levels down are listed.
    if (depth > CInstrumentLibrary::kMaxFolderDepth) return;
    std::error_code ec;
    std::vector<fs::path> children;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be read stays in the list, since the caller added it before this call;
    // only its sub-folders are left out.
    if (ec) {
        morv::logLine("[Error] %s (%s)\n", ec.message().c_str(), folder.c_str());
        return;
    }
    // increment reports an error through ec instead of throwing; the loop then ends and the
    // children found so far are kept. symlink_status looks at the link itself, so a link to a
    // folder does not count as one.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        if (fs::is_directory(fs::symlink_status(it->path(), ec))) children.push_back(it->path());
    // directory_iterator promises no order, so the children are sorted before they go into the
    // list.
    std::sort(children.begin(), children.end(), morv::urlLess);
    for (const fs::path& child : children) {
        out.push_back(child);
        addFolders(child, depth + 1, out);
    }
}

}  // namespace

// One line of the list. It knows its folder only by the row number, so m_content must not be
// reordered once the rows exist.
class InstrumentsFolderController::Row : public QWidget {
  public:
    Row(InstrumentsFolderController& picker, int row, int depth, const QString& name, QWidget* parent)
        : QWidget(parent), m_picker(picker), m_row(row) {
        setFixedHeight(kRowHeight);
        // At depth 2 the icon starts at 32 * 2 + 20 = 84 and the label at 84 + 44 = 128.
        const int x = iconX(depth);
        auto* icon = new QLabel(this);
        icon->setGeometry(x, 2, kIconSize, kIconSize);
        icon->setPixmap(QPixmap::fromImage(morv::ui::namedImage(kFolderIcon, devicePixelRatioF())));
        icon->setObjectName(QStringLiteral("icon"));
        auto* label = new QLabel(name, this);
        label->setGeometry(x + int(1.4 * kIconSize), 0, 300, kRowHeight);
        label->setFont(widgetFont(QStringLiteral("Helvetica-Light"), 15));
        label->setStyleSheet(QStringLiteral("color: black;"));
    }
    // Set by selectRow, which must also call update(), as the colour is read only while painting.
    bool selected = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(),
                   selected ? morv::ui::widget_style::rowPressed() : morv::ui::widget_style::rowBackground());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A release outside the row picks nothing, so a press can be called off by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_picker.selectRow(m_row);
    }

  private:
    InstrumentsFolderController& m_picker;
    int m_row;
};

InstrumentsFolderController::InstrumentsFolderController(QRectF frame) : m_Frame(frame) {
    ensureFolderIcon();
    setTitle(QStringLiteral("Preset Folder"));
    setRightBarButton(BarButton{QStringLiteral("Move"), [this] { move(); }});
    const bool phone = morv::ui::UiContext::current().isPhone();
    setPreferredContentSize(phone ? QSize(220, 300) : QSize(450, 500));
    // fill comes before build, which makes its rows from m_content. No row is selected yet and
    // m_subFolder is empty, so pressing "Move" at once picks the library itself.
    fill();
    m_numEntries = static_cast<long long>(m_content.size());
    build();
}

void InstrumentsFolderController::fill() {
    const fs::path root = CInstrumentLibrary::instrumentsFolder();
    // The library must stay the first entry: depthOf and selectRow measure the other paths from
    // m_content.front().
    m_content.push_back(root);
    m_baseIndent = int(std::distance(root.begin(), root.end())) - 1;
    addFolders(root, 0, m_content);
}

// Counts the parts of the path below the library. The library gives "." and so 0, its folder A/B
// gives 2, and a row out of range gives 0.
int InstrumentsFolderController::depthOf(int row) const {
    if (row < 0 || size_t(row) >= m_content.size()) return 0;
    int depth = 0;
    for (const fs::path& part : m_content[size_t(row)].lexically_relative(m_content.front()))
        if (part != "." && !part.empty()) ++depth;
    return depth;
}

void InstrumentsFolderController::build() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, morv::ui::widget_style::rowBackground());
    content->setPalette(pal);
    content->setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (size_t i = 0; i < m_content.size(); ++i) {
        // The library itself shows the name of its folder, "instruments".
        const QString name = QString::fromStdString(m_content[i].filename().string());
        auto* row = new Row(*this, int(i), depthOf(int(i)), name, content);
        rows->addWidget(row);
        m_rows.push_back(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    rows->addStretch(1);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QWidget* InstrumentsFolderController::rowWidget(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : nullptr;
}

// Only the set list folder itself matches; a folder inside it, such as "setlist/A/", gets "Move".
// move() uses the same comparison, so title and effect agree.
QString InstrumentsFolderController::moveTitle() const {
    return m_subFolder == kSetlist ? QStringLiteral("Copy") : QStringLiteral("Move");
}

void InstrumentsFolderController::selectRow(int row) {
    if (row < 0 || size_t(row) >= m_content.size()) return;
    m_selected = row;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The cast holds because build puts nothing but Row objects into m_rows.
        static_cast<Row*>(m_rows[i])->selected = int(i) == row;
        m_rows[i]->update();
    }
    const fs::path relative = m_content[size_t(row)].lexically_relative(m_content.front());
    // Built anew at each pick: A/B below the library becomes "A/B/", while the library's own "."
    // is skipped and leaves "".
    m_subFolder.clear();
    for (const fs::path& part : relative)
        if (part != ".") m_subFolder += part.string() + "/";
    // The button is set again because its title depends on the folder just picked.
    setRightBarButton(BarButton{moveTitle(), [this] { move(); }});
    morv::logLine("selected folder: %s\n", m_subFolder.c_str());
}

void InstrumentsFolderController::move() {
    // What the button says is what happens: the set list gets a copy, elsewhere the sound moves.
    if (m_delegate) m_delegate->setInstrumentFolder(m_subFolder, m_subFolder == kSetlist);
    // The delegate has been told by now, so nothing is lost when closing destroys the picker.
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

void InstrumentsFolderController::cancel() {
    if (NavigationStack* stack = navigationStack()) stack->requestDismiss();
}

std::unique_ptr<NavigationStack> InstrumentsFolderController::inNavigationStack(
    std::unique_ptr<InstrumentsFolderController> picker) {
    InstrumentsFolderController* raw = picker.get();
    auto stack = std::make_unique<NavigationStack>(std::move(picker));
    auto* strip = static_cast<QHBoxLayout*>(stack->toolbar()->layout());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setFlat(true);
    cancel->setFont(widgetFont(QStringLiteral("Helvetica"), 15));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                              .arg(morv::ui::widget_style::tint().name()));
    // The picker is the context of the connection, so a click can no longer reach it once it is
    // deleted.
    QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->cancel(); });
    // The button was made without a parent; adding it to the layout gives it to the strip.
    strip->addWidget(cancel);
    strip->addStretch(1);
    stack->setToolbarHidden(false);
    return stack;
}
