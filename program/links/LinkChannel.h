#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace moxen {

// The local socket over which `moxen --url LINK` hands a link to the running desktop: the link's text and
// a line break one way, one word and a line break back ("delivered", or "not-running" when the desktop
// has no Moxen running). Only processes of the same user get through.

// The socket's name for this user: a path in the user's runtime folder.
QString linkSocketName();

// The desktop's end. deliver hands a link to Moxen and says whether one was running to take it.
class LinkServer : public QObject {
    Q_OBJECT
public:
    // A request longer than this without its line break is no link a client of ours sends.
    static constexpr qsizetype maximumRequest = 64 * 1024;

    explicit LinkServer(std::function<bool(const QString& link)> deliver, QObject* parent = nullptr);
    ~LinkServer() override;

    // Listens under name, first removing a socket that a desktop left behind when it ended. False, with
    // the reason in why, when another desktop listens there or the socket cannot be made.
    bool listen(const QString& name, QString* why);

private:
    void accept();
    void read(QLocalSocket* socket);

    std::function<bool(const QString& link)> m_deliver;
    QLocalServer* m_server;
};

// The end of `moxen --url`: connects, sends, and reports once with the process's exit code and, on
// failure, a one-line message.
class LinkClient : public QObject {
    Q_OBJECT
public:
    explicit LinkClient(QObject* parent = nullptr);

    void send(const QString& name, const QString& link);

signals:
    void finished(int exitCode, const QString& message);

private:
    void readReply();
    void finish(int exitCode, const QString& message);

    QLocalSocket* m_socket;
    QByteArray m_link;
    QByteArray m_reply;
    bool m_done = false;
};

} // namespace moxen
