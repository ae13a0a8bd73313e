#include "reportui/TReportDesignerDialog.h"

#include "reportui/QtReportDialogs.h"

#include <QWidget>

TReportDesignerDialog::TReportDesignerDialog(QObject* parent) : ReportEngine(parent)
{
    // The dialogs belong to the screen that owns this component, when it is a widget.
    setDialogs(std::make_shared<QtReportDialogs>(qobject_cast<QWidget*>(parent)));
}
