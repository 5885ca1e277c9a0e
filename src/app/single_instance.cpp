#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
// Room for a path in a local socket's address (sun_path), with its end.
constexpr int MaxSocketPath = 100;

// The folder with its links resolved, the same before and after it is made:
// the deepest part that exists is resolved and the rest added to it.
QString canonicalDir(const QString& appDir)
{
    QString rest;
    QString part = QDir::cleanPath(QDir(appDir).absolutePath());
    for (;;) {
        const QString canonical = QFileInfo(part).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(part + rest);
        rest = part.mid(slash) + rest;
        part = part.left(slash);
    }
}

// A short name for a folder, for names kept outside it.
QString folderHash(const QString& appDir)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(canonicalDir(appDir).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}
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

QString SingleInstance::Folder() const
{
    return QFileInfo(lockPath_).absolutePath();
}

QString SingleInstance::LockPath(const QString& appDir)
{
    // In the folder itself: whoever starts the program, with whatever
    // temporary folder, finds the same lock.
    return canonicalDir(appDir) + QStringLiteral("/.quorvane-instance.lock");
}

QString SingleInstance::ServerName(const QString& appDir)
{
#ifndef Q_OS_WIN
    // A socket beside the lock, where its path fits a socket address; else
    // one named for the folder in the system's own temporary folder, which,
    // unlike the user's TMPDIR, every start finds at the same place.
    const QString inFolder = canonicalDir(appDir) + QStringLiteral("/.quorvane-instance.sock");
    if (inFolder.toLocal8Bit().size() < MaxSocketPath)
        return inFolder;
    return QStringLiteral("/tmp/quorvane-%1.sock").arg(folderHash(appDir));
#else
    return QStringLiteral("quorvane-%1").arg(folderHash(appDir));
#endif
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
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    auto lock = std::make_unique<QLockFile>(lockPath_);
    lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
    bool locked = lock->tryLock(0);
    if (!locked && lock->error() != QLockFile::LockFailedError) {
        // A folder that takes no file: the lock falls back to the temporary
        // folder, as the program cannot keep its settings there anyway.
        lock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/quorvane-%1.lock")
                                                                    .arg(folderHash(QFileInfo(lockPath_).absolutePath())));
        lock->setStaleLockTime(0);
        locked = lock->tryLock(0);
    }
    if (!locked) {
        // Another instance holds the folder; it may be starting right now
        // and not listen yet.
        QElapsedTimer waited;
        waited.start();
        do {
            if (AskRunningInstance()) {
                reached_ = true;
                return false;
            }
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
