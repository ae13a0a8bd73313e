#include "widgets/QtMessageBoxService.h"

#include "widgets/HostWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace {
QWidget* boxParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return HostWindow::mainWindow();
}

QString boxTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Kiv") : name;
}
} // namespace

void QtMessageBoxService::showError(const QString& text)
{
    QMessageBox::critical(boxParent(), boxTitle(), text);
}

void QtMessageBoxService::showInformation(const QString& text)
{
    QMessageBox::information(boxParent(), boxTitle(), text);
}
