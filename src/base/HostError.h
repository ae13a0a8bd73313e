#pragma once

#include <QList>
#include <QString>
#include <exception>

// Failures travel as exceptions that end the current user action.
// HostError is an ordinary failure: the host shows its message.
class HostError : public std::exception
{
public:
    explicit HostError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent stop: ends the action and shows nothing (a cancel, or a failure already reported).
class SilentStop : public std::exception
{
public:
    const char* what() const noexcept override { return "silent stop"; }
};

// One entry of a database-engine failure.
struct DBErrorEntry
{
    int code = 0;
    QString message;
};

// A database-engine failure: carries the engine's numbered list of entries, in order.
class DBEngineError : public HostError
{
public:
    DBEngineError(QString message, QList<DBErrorEntry> entries)
        : HostError(std::move(message)), m_entries(std::move(entries))
    {
    }
    const QList<DBErrorEntry>& entries() const noexcept { return m_entries; }

private:
    QList<DBErrorEntry> m_entries;
};
