#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <sys/un.h>

class QSocketNotifier;

// One running program per application folder. The first instance takes a
// lock file in the folder itself (released by the system when the process
// ends however it ends), so the user, the temporary folder or the
// environment of a later start do not matter, and listens on a local socket
// beside it; a later start finds the lock taken, asks the
// holder through the socket to restore and raise its main window and then
// ends, touching no file of the folder. Two starts at the same moment cannot
// both take the lock.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& appDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for an application folder.
    static QString ServerName(const QString& appDir);
    // The lock file for an application folder.
    static QString LockPath(const QString& appDir);

    // True when this is the only instance (it now listens); false when another
    // instance runs, after that instance was asked to come to the front.
    bool Claim();
    bool IsPrimary() const { return lock_ != nullptr; }
    // After a Claim that found another instance: whether it was reached and
    // asked to come to the front (false when it could not be reached).
    bool ReachedRunningInstance() const { return reached_; }
    // The application folder, as the lock knows it.
    QString Folder() const;

signals:
    // A later start asked this instance to show its main window.
    void RaiseRequested();

private:
    [[nodiscard]] bool AskRunningInstance();
    // A socket of the system's own, with address_ set to name_ (-1 when
    // name_ does not fit an address).
    int openSocket();
    void Listen();
    void OnNewConnection();

    QString name_;
    QString lockPath_;
    class FolderLock;
    std::unique_ptr<FolderLock> lock_;
    // The local socket later starts ask through (a stream socket of the
    // system's own: the program needs no network library for it).
    sockaddr_un address_{};
    int listenFd_ = -1;
    QSocketNotifier* listener_ = nullptr;
    bool reached_ = false;
};
