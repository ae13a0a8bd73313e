#pragma once

#include "report/ReportDefinition.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTableView;
class ReportColumnsModel;
class ReportDesignSession;

// The report designer: edits one definition of a design session - title, orientation, the
// fixed columns (which, order, caption, width, alignment), the class-group columns, the
// sort and the group field - with a live preview of the current data. "Salvar" writes the
// user's copy of the definition; "Restaurar padrão" drops that copy and shows the shared
// definition again; "Novo" asks a title and makes a new definition from the current one.
class ReportDesignerForm : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDesignerForm(ReportDesignSession& session, QWidget* parent = nullptr);
    ~ReportDesignerForm() override;

    // The definition as the form's controls describe it.
    ReportDefinition editedDefinition() const;
    QPrintPreviewWidget* previewWidget() const { return m_preview; }

private:
    void load(const ReportDefinition& definition);
    void edited(); // a control changed: the session takes the definition, the preview redraws
    void save();
    void createNew();
    void restoreDefault();
    void addColumn();

    ReportDesignSession& m_session;
    ReportDefinition m_base; // what the controls do not edit (fonts, margins, formats)
    bool m_loading = false;
    QLineEdit* m_title = nullptr;
    QComboBox* m_orientation = nullptr;
    ReportColumnsModel* m_columns = nullptr;
    QTableView* m_table = nullptr;
    QComboBox* m_fields = nullptr;
    QList<QCheckBox*> m_classChecks;
    QList<ReportColumn> m_classChoices; // what each check box adds, with its defaults
    QLineEdit* m_sort = nullptr;
    QComboBox* m_group = nullptr;
    QPushButton* m_restore = nullptr;
    QPrinter* m_printer = nullptr;
    QPrintPreviewWidget* m_preview = nullptr;
};
