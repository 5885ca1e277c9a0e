#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per application folder. The first instance listens on a
// local socket named after the folder; a later start finds it there, asks it
// to restore and raise its main window and then ends, touching no file of the
// folder.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& appDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket name for an application folder.
    static QString ServerName(const QString& appDir);

    // True when this is the only instance (it now listens); false when another
    // instance runs, after that instance was asked to come to the front.
    bool Claim();
    bool IsPrimary() const { return server_ != nullptr; }

signals:
    // A later start asked this instance to show its main window.
    void RaiseRequested();

private:
    bool AskRunningInstance();
    void OnNewConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
};
