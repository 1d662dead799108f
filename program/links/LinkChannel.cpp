/*
 * Passes one link per connection from a command-line process to the running desktop over a local
 * socket. The server end checks the peer's user, waits for a whole line, hands the link to its
 * callback and answers with one of two fixed replies before closing. The client end sends its line
 * once connected and gathers the answer; reply, disconnect and error all lead to finish(), where
 * the first call decides the outcome.
 */
#include "program/links/LinkChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace moxen {

namespace {

// The client compares replies byte for byte, line break included, and gathers at most 64 bytes, so
// a new reply has to fit within that.
const QByteArray delivered = QByteArrayLiteral("delivered\n");
const QByteArray notRunning = QByteArrayLiteral("not-running\n");

// The peer's user, from the kernel: the socket file's mode keeps others out, this makes sure of it.
bool peerIsThisUser(qintptr descriptor) {
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(descriptor), &uid, &gid) != 0)
        return false;
    return uid == geteuid();
#else
    Q_UNUSED(descriptor);
    // With no way to ask for the peer's user, every connection is refused.
    return false;
#endif
}

} // namespace

QString linkSocketName() {
    // The runtime folder is the user's own (mode 0700); Qt makes one in the temporary folder without it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The user id keeps names apart when the fallback folder is shared: user 1000 gets
    // moxen-links-1000.
    return QDir(folder).filePath(QStringLiteral("moxen-links-%1").arg(geteuid()));
}

LinkServer::LinkServer(std::function<bool(const QString& link)> deliver, QObject* parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_server(new QLocalServer(this)) {
    // Must be set before listen(), which creates the socket with these permissions.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &LinkServer::accept);
}

LinkServer::~LinkServer() = default;

bool LinkServer::listen(const QString& name, QString* why) {
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Left behind, or another desktop's? Only a living server answers.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            if (why)
                *why = QStringLiteral("另一个 Moxen 桌面已在接收链接");
            return false;
        }
        // Reached only when the probe got no connection. Removing a living desktop's socket file
        // would leave it listening where new clients no longer find it.
        QLocalServer::removeServer(name);
        if (m_server->listen(name))
            return true;
    }
    if (why)
        *why = m_server->errorString();
    return false;
}

void LinkServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the peer check so that a refused socket is freed too. Deletion is
        // deferred because the disconnect can come while read() is still using the socket.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes that arrived before readyRead was connected may bring no further signal.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LinkServer::read(QLocalSocket* socket) {
    // An incomplete line stays in the socket's buffer, and the next readyRead tries again.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maximumRequest)
            socket->abort();
        return;
    }
    // The extra byte is for the line break: a link of 65536 bytes still fits, while one of 65537
    // comes back without its break and is dropped below.
    const QByteArray line = socket->readLine(maximumRequest + 1);
    // One link per connection; what follows it is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    const QString link = QString::fromUtf8(line.chopped(1));
    socket->write(m_deliver && m_deliver(link) ? delivered : notRunning);
    // Closes only after the pending reply has been written; abort() here could lose it.
    socket->disconnectFromServer();
}

LinkClient::LinkClient(QObject* parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this)) {
    connect(m_socket, &QLocalSocket::connected, this, [this] { m_socket->write(m_link); });
    connect(m_socket, &QLocalSocket::readyRead, this, &LinkClient::readReply);
    // A reply may arrive together with the close, so it is read first; if it settles the result,
    // the failure below does nothing.
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        readReply();
        finish(1, QStringLiteral("moxen：桌面没有接收这个链接。"));
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) {
            finish(1,
                   QStringLiteral("moxen：没有正在运行的 Moxen 桌面，链接未送达。先运行 moxen 打开桌面。"));
            return;
        }
        readReply();
        if (error == QLocalSocket::PeerClosedError)
            finish(1, QStringLiteral("moxen：桌面没有接收这个链接。"));
        else
            finish(1, QStringLiteral("moxen：无法把链接交给桌面：%1").arg(m_socket->errorString()));
    });
}

void LinkClient::send(const QString& name, const QString& link) {
    m_link = link.toUtf8() + '\n';
    m_socket->connectToServer(name);
}

void LinkClient::readReply() {
    if (m_done)
        return;
    // The reply may come in pieces, such as "deliv" then "ered\n", so it accumulates until a line
    // break or 64 bytes. A full 64 bytes without a break is judged as it stands and counts as
    // unrecognised.
    m_reply += m_socket->read(64 - m_reply.size());
    if (!m_reply.contains('\n') && m_reply.size() < 64)
        return;
    if (m_reply == delivered)
        finish(0, QString());
    else if (m_reply == notRunning)
        finish(1, QStringLiteral(
                      "moxen：桌面里的 Moxen 没有在运行，链接未送达（可在桌面侧栏重新启动 Moxen）。"));
    else
        finish(1, QStringLiteral("moxen：桌面的回答无法识别，链接可能未送达。"));
}

void LinkClient::finish(int exitCode, const QString& message) {
    if (m_done)
        return;
    // Set before abort(), which can emit disconnected at once and re-enter finish(); otherwise a
    // delivered link could also be reported as failed.
    m_done = true;
    m_socket->abort();
    emit finished(exitCode, message);
}

} // namespace moxen
