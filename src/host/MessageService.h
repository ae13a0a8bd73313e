#pragma once

#include <QList>
#include <QString>
#include <memory>

// How the host shows messages to the user. The desktop host installs message boxes;
// tests and the batch mode install a recording service, so nothing blocks on a dialog.
class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual void showError(const QString& text) = 0;
    virtual void showInformation(const QString& text) = 0;

    // The service in force for the process (a recording one until the host installs another).
    static MessageService& current();
    // Installs a service; returns the previous one. Passing null restores the default.
    static std::shared_ptr<MessageService> install(std::shared_ptr<MessageService> service);
};

// Keeps every message shown, in order; optionally echoes them to standard error.
class RecordingMessageService : public MessageService
{
public:
    struct Entry
    {
        enum Kind { Error, Information } kind;
        QString text;
        bool operator==(const Entry&) const = default;
    };

    void showError(const QString& text) override;
    void showInformation(const QString& text) override;

    const QList<Entry>& entries() const { return m_entries; }
    QStringList errors() const;
    QStringList texts() const;
    void clear() { m_entries.clear(); }
    void setEchoToStderr(bool on) { m_echo = on; }

private:
    QList<Entry> m_entries;
    bool m_echo = false;
};
