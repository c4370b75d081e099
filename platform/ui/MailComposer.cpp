/*
 * Chooses the composer in use through one process-wide pointer and starts xdg-email when no
 * replacement is installed.
 */
#include "platform/ui/MailComposer.h"

#include <QFileInfo>
#include <QProcess>

namespace morv::ui {

namespace {
MailComposer*& installed() {
    static MailComposer* composer = nullptr;
    return composer;
}
}  // namespace

MailComposer& MailComposer::current() {
    static XdgEmailComposer xdg;
    return installed() ? *installed() : xdg;
}

// Replacements nest by each remembering the one before it, so they must end in reverse order.
MailComposer::Replacement::Replacement(MailComposer& replacement) : m_previous(installed()) {
    installed() = &replacement;
}

MailComposer::Replacement::~Replacement() {
    installed() = m_previous;
}

bool XdgEmailComposer::compose(const QString& subject, const QString& attachment) {
    const QFileInfo file(attachment);
    // Qt also counts resource paths such as :/a.pdf as absolute, so the leading slash is tested
    // separately.
    if (!attachment.startsWith('/') || !file.isAbsolute() || !file.isFile()) return false;
    return QProcess::startDetached(QStringLiteral("xdg-email"),
                                   QStringList{QStringLiteral("--subject"), subject, QStringLiteral("--attach"),
                                               attachment});
}

}  // namespace morv::ui
