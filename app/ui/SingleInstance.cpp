#include "app/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <vector>

#include "platform/core/Folders.h"

QString SingleInstance::serverName() {
    const QByteArray container = QByteArray::fromStdString(morv::sharedContainer().string());
    const QByteArray hash = QCryptographicHash::hash(container, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("morvaline-%1-%2").arg(QString::fromLocal8Bit(qgetenv("USER"))).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMillis) {
    // Whole paths only, in messages the running app takes whole: a long list goes in several,
    // so no file is left out and no path is cut into the name of another.
    std::vector<QByteArray> messages(1);
    for (const QString& f : files) {
        const QByteArray line = QFileInfo(f).absoluteFilePath().toUtf8() + '\n';
        if (line.size() > kMaxPathBytes + 1) continue;  // the app would drop it
        if (messages.back().size() + line.size() + 1 > kMaxMessageBytes) messages.emplace_back();
        messages.back() += line;
    }
    for (size_t i = 0; i < messages.size(); ++i) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        // An app that went away after the first messages has still taken those files.
        if (!socket.waitForConnected(timeoutMillis)) return i > 0;
        socket.write(messages[i] + '\n');  // an empty line ends the message
        socket.waitForBytesWritten(timeoutMillis);
        socket.disconnectFromServer();
    }
    return true;
}

QStringList SingleInstance::parseMessage(const QByteArray& message) {
    QStringList files;
    for (const QByteArray& line : message.left(kMaxMessageBytes).split('\n')) {
        if (line.isEmpty() || line.size() > kMaxPathBytes) continue;
        const QString path = QString::fromUtf8(line);
        if (QDir::isAbsolutePath(path)) files << QDir::cleanPath(path);
    }
    return files;
}

bool SingleInstance::listen(std::function<void(const QStringList&)> opened) {
    m_opened = std::move(opened);
    // A socket that answers is a running app's: listening (which puts a new socket in its
    // place) would leave two apps on one library, and the first one out of reach.
    {
        QLocalSocket probe;
        probe.connectToServer(serverName());
        if (probe.waitForConnected(kProbeMillis)) return false;
    }
    m_server = std::make_unique<QLocalServer>();
    // Only this user may hand files over.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName())) {
        // A socket left by a program that ended without closing it.
        QLocalServer::removeServer(serverName());
        if (!m_server->listen(serverName())) return false;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            auto take = [this, socket, buffer](bool ended) {
                *buffer += socket->readAll();
                const bool complete = ended || buffer->endsWith("\n\n") || buffer->size() >= kMaxMessageBytes;
                if (!complete) return;
                socket->disconnect();
                socket->deleteLater();
                if (m_opened) m_opened(parseMessage(*buffer));
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [take] { take(false); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [take] { take(true); });
        }
    });
    return true;
}
