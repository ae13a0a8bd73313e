#include "widgets/FileDialogService.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace {
std::shared_ptr<FileDialogService>& slot()
{
    static std::shared_ptr<FileDialogService> service = std::make_shared<QtFileDialogService>();
    return service;
}

QString suffixOf(const SaveFileRequest& request, const QString& filter)
{
    for (const auto& [name, suffix] : request.filters) {
        if (name == filter)
            return suffix;
    }
    return request.filters.isEmpty() ? QString() : request.filters.first().second;
}
} // namespace

FileDialogService& FileDialogService::current()
{
    return *slot();
}

std::shared_ptr<FileDialogService>
FileDialogService::install(std::shared_ptr<FileDialogService> service)
{
    auto previous = slot();
    slot() = service ? std::move(service) : std::make_shared<QtFileDialogService>();
    return previous;
}

std::optional<SaveFileAnswer> QtFileDialogService::askSaveFile(QWidget* parent,
                                                               const SaveFileRequest& request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(request.objectName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList names;
    for (const auto& filter : request.filters)
        names << filter.first;
    dialog.setNameFilters(names);
    dialog.setDefaultSuffix(suffixOf(request, names.value(0)));
    const QFileInfo start(request.startPath);
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    // The check box sits in the dialog itself, on a row of its own under Qt's file dialog (a
    // native one takes no extra control).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QCheckBox* option = nullptr;
    if (!request.optionText.isEmpty()) {
        option = new QCheckBox(request.optionText, &dialog);
        option->setToolTip(request.optionToolTip);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(option, grid->rowCount(), 0, 1, grid->columnCount());
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(suffixOf(request, filter));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveFileAnswer answer;
    answer.path = dialog.selectedFiles().first();
    answer.filter = dialog.selectedNameFilter();
    answer.option = option && option->isChecked();
    // The chosen filter decides the format when the name carries another suffix.
    const QString suffix = QFileInfo(answer.path).suffix().toLower();
    bool offered = false;
    for (const auto& filter : request.filters)
        offered = offered || filter.second == suffix;
    if (!offered)
        answer.path += u'.' + suffixOf(request, answer.filter);
    return answer;
}
