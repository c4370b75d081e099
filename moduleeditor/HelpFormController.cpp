/*
 * A page path is turned into a file under one of two data folders and shown in a text browser,
 * with a notice in its place when there is no such file. The controller builds the view, loads its
 * one page at construction and leaves closing to its delegate. Web addresses take a separate way
 * out, through the desktop's opener.
 */
#include "moduleeditor/HelpFormController.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "editor/RootView.h"
#include "platform/core/Folders.h"
#include "platform/ui/ExternalOpener.h"
#include "platform/ui/WidgetStyle.h"

namespace fs = std::filesystem;

namespace {
// The page path as a relative path inside a data folder; nothing when it would leave it.
std::optional<fs::path> insideFolder(const QString& path) {
    // Dropping the root turns "/help/a.html" into "help/a.html". Joined with its root still on,
    // the path would replace the folder instead of extending it.
    const fs::path relative = fs::path(path.toStdString()).relative_path();
    if (relative.empty()) return std::nullopt;
    // Parts are compared as written, without resolving them, so "a/../b.html" is refused too.
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    return relative;
}
}  // namespace

// ---------------------------------------------------------------- HelpFormView

HelpFormView::HelpFormView(const QSize& size, QWidget* parent) : QWidget(parent) {
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_helpView = new QTextBrowser(this);
    m_helpView->setFont(morv::ui::widget_style::widgetFont(QStringLiteral("Helvetica"), 15));
    m_helpView->setOpenExternalLinks(true);
    m_helpView->setFrameShape(QFrame::NoFrame);
    m_helpView->document()->setDocumentMargin(14);
    layout->addWidget(m_helpView);
}

fs::path HelpFormView::containerFolder() { return morv::sharedContainer(); }

fs::path HelpFormView::bundleFolder() { return morv::bundleContentFolder().parent_path(); }

std::optional<fs::path> HelpFormView::helpFile(const QString& path, const fs::path& container, const fs::path& bundle) {
    const std::optional<fs::path> relative = insideFolder(path);
    if (!relative) return std::nullopt;
    std::error_code ec;
    const fs::path shared = container / *relative;
    // The error code overload reports a failed lookup as false instead of throwing, and the search
    // moves on to the bundle.
    if (fs::is_regular_file(shared, ec)) return shared;
    return bundle / *relative;
}

std::optional<fs::path> HelpFormView::loadHelp(const QString& path) {
    return loadHelp(path, containerFolder(), bundleFolder());
}

std::optional<fs::path> HelpFormView::loadHelp(const QString& path, const fs::path& container, const fs::path& bundle) {
    const std::optional<fs::path> file = helpFile(path, container, bundle);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec)) {
        m_helpView->setHtml(QStringLiteral("<p>This help page is not available.</p>"));
        // The path looked for is returned even when the notice shows; the result is empty just
        // when helpFile refused the path.
        return file;
    }
    m_helpView->setSource(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    return file;
}

bool HelpFormView::loadRemoteHelp(const QString& address) {
    const QUrl url(address);
    // QUrl lower-cases the scheme, so "HTTPS" passes as well; an address without a scheme is
    // refused.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return false;
    return morv::ui::ExternalOpener::current().open(address);
}

// ---------------------------------------------------------------- HelpFormController

HelpFormController::HelpFormController(const QString& helpFile, CEngine* engine)
    : m_helpFile(helpFile), m_engine(engine) {
    setTitle(QStringLiteral("Help"));
    setRightBarButton(BarButton{QStringLiteral("Done"), [this] { dismissView(); }});
    setPreferredContentSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new HelpFormView(QSize(int(RootView::uiwidth()), int(RootView::uiheight())), this);
    layout->addWidget(m_view);
    m_view->loadHelp(m_helpFile);
}

void HelpFormController::dismissView() {
    // Without a delegate "Done" does nothing, since the page does not close itself.
    if (m_delegate) m_delegate->didDismissModalView();
}
