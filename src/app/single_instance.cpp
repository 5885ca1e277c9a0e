#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QVariant>

namespace {
constexpr int ConnectTimeoutMs = 1000;
// How long a later start waits for an instance that holds the lock but is
// not listening yet (it is starting at the same moment).
constexpr int StartingInstanceWaitMs = 5000;
const QByteArray RaiseMessage = QByteArrayLiteral("raise\n");
} // namespace

SingleInstance::SingleInstance(const QString& appDir, QObject* parent)
    : QObject(parent), name_(ServerName(appDir)), lockPath_(LockPath(appDir))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

QString SingleInstance::LockPath(const QString& appDir)
{
    return QDir::tempPath() + QLatin1Char('/') + ServerName(appDir) + QStringLiteral(".lock");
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
    if (lock_)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath_);
    lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
    if (!lock->tryLock(0)) {
        // Another instance holds the folder; it may be starting right now
        // and not listen yet.
        QElapsedTimer waited;
        waited.start();
        do {
            if (AskRunningInstance())
                return false;
            QThread::msleep(50);
        } while (waited.elapsed() < StartingInstanceWaitMs);
        return false;
    }
    lock_ = std::move(lock);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) {
        // The lock is ours: a socket of that name was left behind by an
        // instance that ended without closing it.
        QLocalServer::removeServer(name_);
        if (!server->listen(name_)) {
            // Later starts find the lock and end; this one runs unasked.
            delete server;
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
