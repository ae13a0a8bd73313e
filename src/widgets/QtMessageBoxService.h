#pragma once

#include "host/MessageService.h"

#include <QString>

// The desktop host's message service: each message is a modal message box over the active
// window (an error box or an information box), titled with the application's display name.
class QtMessageBoxService : public MessageService
{
public:
    void showError(const QString& text) override;
    void showInformation(const QString& text) override;
};
