#pragma once
// SingleInstance: one running app per shared container. The first start listens on a local
// socket named after the container; a second start hands its files to it and ends, so two
// engines never share one sound card and one library.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;

class SingleInstance {
  public:
    // Longest message a second start may send, and the longest path taken from it.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kMaxPathBytes = 4096;
    // How long a socket already there is given to answer before it counts as left over.
    static constexpr int kProbeMillis = 500;

    // The socket's name for the shared container in use.
    static QString serverName();

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Hands `files` (made absolute) to a running app; true when one took them.
    static bool handOver(const QStringList& files, int timeoutMillis = 1000);
    // Starts listening; `opened` gets the files of each later start (absolute paths only).
    // False when another app already listens for this library.
    bool listen(std::function<void(const QStringList&)> opened);
    // The paths of one message: one per line, absolute, not too long; others are dropped.
    static QStringList parseMessage(const QByteArray& message);

  private:
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const QStringList&)> m_opened;
};
