#include "host/Consiste.h"

#include "host/MessageService.h"

void MensErro(const QString& text, bool stop)
{
    MessageService::current().showError(text);
    if (stop)
        throw ReportedError(text);
}

QVariant CheckResultServ(const QVariant& reply, bool show, int index)
{
    const QVariantList items = reply.toList();
    if (reply.typeId() != QMetaType::QVariantList || items.size() < 2) {
        const QString text = QStringLiteral("Resposta inválida do servidor de aplicação.");
        if (show)
            MensErro(text, true);
        throw HostError(text);
    }
    bool numeric = false;
    const int status = items.at(0).toInt(&numeric);
    if (!numeric || status != 0) {
        const QString text = items.at(1).toString();
        if (show)
            MensErro(text, true);
        throw HostError(text);
    }
    const int at = 2 + index;
    return at < items.size() ? items.at(at) : QVariant();
}

QString Ajusta(const QString& code, int n)
{
    const QString trimmed = code.trimmed();
    if (trimmed.size() >= n)
        return trimmed;
    return QString(n - trimmed.size(), QLatin1Char('0')) + trimmed;
}

bool EmptyString(const QString& text)
{
    return text.trimmed().isEmpty();
}
