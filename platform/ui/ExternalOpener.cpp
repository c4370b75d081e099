/*
 * Checks a target and passes it to xdg-open, unless a Replacement has put another opener in the
 * shared slot. Each Replacement remembers the slot's earlier value and restores it, so nested ones
 * must end in reverse order.
 */
#include "platform/ui/ExternalOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace morv::ui {

namespace {
ExternalOpener*& installed() {
    static ExternalOpener* opener = nullptr;
    return opener;
}
}  // namespace

ExternalOpener& ExternalOpener::current() {
    static XdgOpener xdg;
    return installed() ? *installed() : xdg;
}

ExternalOpener::Replacement::Replacement(ExternalOpener& replacement) : m_previous(installed()) {
    installed() = &replacement;
}

ExternalOpener::Replacement::~Replacement() {
    installed() = m_previous;
}

// A path must name an existing file, so directories fail; "manual.html" fails too, as a URL
// without a scheme.
bool ExternalOpener::acceptable(const QString& target) {
    // A leading dash would read as an option of the handler.
    if (target.isEmpty() || target.startsWith('-')) return false;
    if (target.startsWith('/')) {
        const QFileInfo file(target);
        return file.isAbsolute() && file.isFile();
    }
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

bool XdgOpener::open(const QString& target) {
    if (!acceptable(target)) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{target});
}

}  // namespace morv::ui
