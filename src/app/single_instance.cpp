#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace {
constexpr int ConnectTimeoutMs = 1000;
const QByteArray RaiseMessage = QByteArrayLiteral("raise\n");
} // namespace

SingleInstance::SingleInstance(const QString& appDir, QObject* parent)
    : QObject(parent), name_(ServerName(appDir))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

QString SingleInstance::ServerName(const QString& appDir)
{
    const QString canonical = QDir::cleanPath(QDir(appDir).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return QStringLiteral("quorvane-%1-%2").arg(user, QString::fromLatin1(hash));
}

bool SingleInstance::AskRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(RaiseMessage);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return true;
}

bool SingleInstance::Claim()
{
    if (server_)
        return true;
    if (AskRunningInstance())
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) {
        // A socket left behind by an instance that ended without closing it.
        QLocalServer::removeServer(name_);
        if (!server->listen(name_)) {
            delete server;
            // No way to tell; run rather than refuse to start.
            return true;
        }
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto read = [this, socket] {
            if (socket->property("qvRaised").toBool())
                return;
            if (socket->bytesAvailable() > 0 && socket->readAll().contains("raise")) {
                socket->setProperty("qvRaised", true);
                emit RaiseRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }
}
