#include "app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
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

// The folder's lock: a file held with flock(), which the system lets go when
// the process ends however it ends. The hold is the kernel's, so nothing of
// the file needs to reach the disk before the start goes on.
class SingleInstance::FolderLock {
public:
    enum class Outcome { Taken, Held, Failed };

    explicit FolderLock(QString path) : path_(QFile::encodeName(path)) {}
    ~FolderLock()
    {
        if (fd_ < 0)
            return;
        // Removed while still held: a start that opened this file meanwhile
        // finds, once it holds it, that the path no longer names it.
        ::unlink(path_.constData());
        ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome tryLock()
    {
        // A few rounds: each one lost means an instance let the lock go and
        // removed its file between our open and our hold.
        for (int round = 0; round < 8; ++round) {
            int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
                // A lock file this user may not write (another user's, the
                // folder being shared) is held all the same: a hold needs
                // only a file open for reading.
                fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return Outcome::Failed;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                return error == EWOULDBLOCK ? Outcome::Held : Outcome::Failed;
            }
            struct stat held {}, named {};
            if (::fstat(fd, &held) == 0 && ::stat(path_.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino) {
                // Who holds it: the process, its program and its machine, a
                // line each, as earlier versions wrote their lock, so that one
                // of them started on this folder later tells a lock left by a
                // program that ended from one still held. The hold is the lock.
                const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n'
                                          + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                                          + QSysInfo::machineHostName().toUtf8() + '\n';
                if (::ftruncate(fd, 0) == 0) {
                    const ssize_t written = ::write(fd, holder.constData(), size_t(holder.size()));
                    Q_UNUSED(written);
                }
                fd_ = fd;
                return Outcome::Taken;
            }
            ::close(fd);
        }
        return Outcome::Failed;
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

SingleInstance::SingleInstance(const QString& appDir, QObject* parent)
    : QObject(parent), name_(ServerName(appDir)), lockPath_(LockPath(appDir))
{
}

SingleInstance::~SingleInstance()
{
    if (listenFd_ >= 0) {
        delete listener_;
        ::close(listenFd_);
        ::unlink(address_.sun_path);
    }
    lock_.reset();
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
    // A socket beside the lock, where its path fits a socket address; else
    // one named for the folder in the system's own temporary folder, which,
    // unlike the user's TMPDIR, every start finds at the same place.
    const QString inFolder = canonicalDir(appDir) + QStringLiteral("/.quorvane-instance.sock");
    if (inFolder.toLocal8Bit().size() < MaxSocketPath)
        return inFolder;
    return QStringLiteral("/tmp/quorvane-%1.sock").arg(folderHash(appDir));
}

bool SingleInstance::AskRunningInstance()
{
    // A listener that is not there, or whose queue is full, refuses at once:
    // Claim asks again until the wait for a starting instance is over.
    const int fd = openSocket();
    if (fd < 0)
        return false;
    const auto closeOnReturn = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) != 0)
        return false;
    qsizetype sent = 0;
    while (sent < RaiseMessage.size()) {
        const ssize_t n = ::send(fd, RaiseMessage.constData() + sent, size_t(RaiseMessage.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

bool SingleInstance::Claim()
{
    if (lock_)
        return true;
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    auto lock = std::make_unique<FolderLock>(lockPath_);
    FolderLock::Outcome outcome = lock->tryLock();
    if (outcome == FolderLock::Outcome::Failed) {
        // A folder that takes no file: the lock falls back to the temporary
        // folder, as the program cannot keep its settings there anyway.
        lock = std::make_unique<FolderLock>(QDir::tempPath() + QStringLiteral("/quorvane-%1.lock")
                                                                   .arg(folderHash(QFileInfo(lockPath_).absolutePath())));
        outcome = lock->tryLock();
    }
    if (outcome != FolderLock::Outcome::Taken) {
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
    // Without a socket later starts find the lock and end; this one runs
    // unasked.
    Listen();
    return true;
}

int SingleInstance::openSocket()
{
    const QByteArray path = QFile::encodeName(name_);
    if (size_t(path.size()) >= sizeof(address_.sun_path))
        return -1;
    address_ = {};
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.constData(), size_t(path.size()));
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

void SingleInstance::Listen()
{
    const int fd = openSocket();
    if (fd < 0)
        return;
    // The lock is ours: a socket of that name is one left behind by an
    // instance that ended without closing it.
    ::unlink(address_.sun_path);
    // Only this user may ask.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) == 0;
    if (!bound || ::chmod(address_.sun_path, 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        if (bound)
            ::unlink(address_.sun_path);
        return;
    }
    listenFd_ = fd;
    listener_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleInstance::OnNewConnection);
}

void SingleInstance::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none left (or one that gave up meanwhile)
        }
        // One ask per connection, read as it comes; the connection goes
        // once it has asked, ended, or sent more than an ask.
        auto* reader = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        const auto read = [this, reader, received, fd] {
            char buffer[64];
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n > 0)
                    received->append(buffer, qsizetype(n));
                const bool asked = received->contains(RaiseMessage.trimmed());
                if (n > 0 && !asked && received->size() < 64)
                    continue;
                if (n < 0 && errno == EAGAIN && !asked)
                    return;  // more to come
                reader->setEnabled(false);
                reader->deleteLater();
                ::close(fd);
                if (asked)
                    emit RaiseRequested();
                return;
            }
        };
        connect(reader, &QSocketNotifier::activated, this, read);
        // What is already there (a start writes its ask at once and ends).
        read();
    }
}
