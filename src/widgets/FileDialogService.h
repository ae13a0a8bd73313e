#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

// What a "save as" dialog asks: its title, the formats offered (a name filter and the suffix
// it writes, the first one chosen), where it starts (a folder and the suggested name in it)
// and an optional check box under the file list.
struct SaveFileRequest
{
    QString objectName;
    QString title;
    QList<std::pair<QString, QString>> filters; // {"Documento PDF (*.pdf)", "pdf"}, ...
    QString startPath;                          // folder/suggested-name
    QString optionText;                         // empty: no check box
    QString optionToolTip;
};

// What the user chose: the file (its suffix that of the chosen filter when it had none of the
// offered ones), the filter, and the check box.
struct SaveFileAnswer
{
    QString path;
    QString filter;
    bool option = false;
};

// The file dialogs of the desktop. The Qt one (QtFileDialogService) until another is
// installed; tests install one that answers without a window.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // Nothing when the user cancels.
    virtual std::optional<SaveFileAnswer> askSaveFile(QWidget* parent,
                                                      const SaveFileRequest& request) = 0;

    static FileDialogService& current();
    // Installs a service; returns the previous one. Null restores the Qt dialogs.
    static std::shared_ptr<FileDialogService> install(std::shared_ptr<FileDialogService> service);
};

// Qt's own file dialog (not the desktop's native one, which takes no check box), modal over
// `parent`; the suffix added to a bare name follows the filter the user picks.
class QtFileDialogService : public FileDialogService
{
public:
    std::optional<SaveFileAnswer> askSaveFile(QWidget* parent,
                                              const SaveFileRequest& request) override;
};
