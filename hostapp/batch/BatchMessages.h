#pragma once

#include "host/MessageService.h"

#include <QSet>
#include <QString>

// The screen's messages in a batch run: one line each on standard error, "erro: <texto>" or
// "aviso: <texto>", for scripts and logs to read. A failure the screen meets again at a later
// step (a wrong date checked as its field is left and again by the action) is one fault: its
// "erro:" line is written once.
class BatchMessages : public MessageService
{
public:
    void showError(const QString& text) override;
    void showInformation(const QString& text) override;

private:
    QSet<QString> m_errorsShown;
};
