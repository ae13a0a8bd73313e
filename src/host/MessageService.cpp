#include "host/MessageService.h"

#include <cstdio>

namespace {
std::shared_ptr<MessageService>& slot()
{
    static std::shared_ptr<MessageService> service = std::make_shared<RecordingMessageService>();
    return service;
}
} // namespace

MessageService& MessageService::current()
{
    return *slot();
}

std::shared_ptr<MessageService> MessageService::install(std::shared_ptr<MessageService> service)
{
    auto previous = slot();
    slot() = service ? std::move(service) : std::make_shared<RecordingMessageService>();
    return previous;
}

void RecordingMessageService::showError(const QString& text)
{
    m_entries.append({Entry::Error, text});
    if (m_echo)
        std::fprintf(stderr, "erro: %s\n", text.toUtf8().constData());
}

void RecordingMessageService::showInformation(const QString& text)
{
    m_entries.append({Entry::Information, text});
    if (m_echo)
        std::fprintf(stderr, "aviso: %s\n", text.toUtf8().constData());
}

QStringList RecordingMessageService::errors() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.kind == Entry::Error)
            out << e.text;
    return out;
}

QStringList RecordingMessageService::texts() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.text;
    return out;
}
