#include "reportui/ReportDesignerForm.h"

#include "host/UncaughtFailure.h"
#include "report/ReportDesignSession.h"
#include "reportui/ReportColumnsModel.h"
#include "widgets/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The class-group columns the designer offers, those of the definition's class groups in
// their dataset order, with the caption, width and alignment a newly shown one gets.
QList<ReportColumn> classChoices(const ReportClassGroups& groups)
{
    if (groups.isEmpty())
        return {};
    return {{groups.code, u"Cód."_s, 9, Qt::AlignLeft, ReportFormat::Text},
            {groups.description, u"Serviço"_s, 22, Qt::AlignLeft, ReportFormat::Text},
            {groups.quantity, u"Qtde."_s, 8, Qt::AlignRight, ReportFormat::Text},
            {groups.cycle, u"Ciclo"_s, 8, Qt::AlignHCenter, ReportFormat::Text}};
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

ReportDesignerForm::ReportDesignerForm(ReportDesignSession& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(u"frmReportDesigner"_s);
    setWindowTitle(u"Editor de relatório"_s);
    auto* splitter = new QSplitter;
    auto* controls = new QWidget(splitter);
    auto* form = new QVBoxLayout(controls);

    auto* top = new QFormLayout;
    m_title = new QLineEdit(controls);
    m_title->setObjectName(u"edtTitulo"_s);
    top->addRow(u"Título:"_s, m_title);
    m_orientation = new QComboBox(controls);
    m_orientation->setObjectName(u"cbbOrientacao"_s);
    m_orientation->addItems({u"Retrato"_s, u"Paisagem"_s});
    top->addRow(u"Orientação:"_s, m_orientation);
    form->addLayout(top);

    auto* columnsBox = new QGroupBox(u"Colunas"_s, controls);
    auto* columnsLayout = new QVBoxLayout(columnsBox);
    m_columns = new ReportColumnsModel(this);
    m_table = new QTableView(columnsBox);
    m_table->setObjectName(u"dbgColunas"_s);
    m_table->setModel(m_columns);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    columnsLayout->addWidget(m_table);
    auto* columnButtons = new QHBoxLayout;
    m_fields = new QComboBox(columnsBox);
    m_fields->setObjectName(u"cbbCampos"_s);
    // The class groups' own columns are chosen below, not as fixed columns.
    const ReportClassGroups& groups = m_session.definition().classGroups;
    m_classChoices = classChoices(groups);
    QStringList prefixes = groups.fields();
    if (!groups.isEmpty())
        prefixes << groups.heading;
    for (const QString& f : m_session.fieldNames())
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&f](const QString& p) { return f.startsWith(p, Qt::CaseInsensitive); }))
            m_fields->addItem(f);
    columnButtons->addWidget(m_fields, 1);
    QPushButton* add = button(u"sbtIncluir"_s, u"Incluir"_s, columnsBox);
    QPushButton* remove = button(u"sbtExcluir"_s, u"Excluir"_s, columnsBox);
    QPushButton* up = button(u"sbtSubir"_s, u"Subir"_s, columnsBox);
    QPushButton* down = button(u"sbtDescer"_s, u"Descer"_s, columnsBox);
    for (QPushButton* b : {add, remove, up, down})
        columnButtons->addWidget(b);
    columnsLayout->addLayout(columnButtons);
    form->addWidget(columnsBox);

    auto* classBox = new QGroupBox(u"Colunas das classes"_s, controls);
    auto* classLayout = new QHBoxLayout(classBox);
    for (const ReportColumn& c : std::as_const(m_classChoices)) {
        auto* check = new QCheckBox(c.caption, classBox);
        check->setObjectName(u"chb"_s + c.field);
        classLayout->addWidget(check);
        m_classChecks << check;
        connect(check, &QCheckBox::toggled, this, [this] { edited(); });
    }
    form->addWidget(classBox);

    auto* order = new QFormLayout;
    m_sort = new QLineEdit(controls);
    m_sort->setObjectName(u"edtOrdem"_s);
    m_sort->setToolTip(u"Campos separados por vírgula"_s);
    order->addRow(u"Ordenar por:"_s, m_sort);
    m_group = new QComboBox(controls);
    m_group->setObjectName(u"cbbGrupo"_s);
    m_group->addItem(u"(nenhum)"_s);
    m_group->addItems(m_session.fieldNames());
    order->addRow(u"Agrupar por:"_s, m_group);
    form->addLayout(order);

    auto* actions = new QHBoxLayout;
    QPushButton* save = button(u"sbtSalvar"_s, u"Salvar"_s, this);
    save->setToolTip(u"Grava a sua cópia do relatório; a definição compartilhada não muda"_s);
    m_restore = button(u"sbtRestaurar"_s, u"Restaurar padrão"_s, this);
    m_restore->setToolTip(u"Descarta a sua cópia e volta à definição compartilhada"_s);
    QPushButton* make = button(u"sbtNovo"_s, u"Novo"_s, this);
    QPushButton* close = button(u"sbtFechar"_s, u"Fechar"_s, this);
    actions->addStretch();
    for (QPushButton* b : {save, m_restore, make, close})
        actions->addWidget(b);

    m_printer = new QPrinter(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_printer, splitter);
    m_preview->setObjectName(u"pvwPreview"_s);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { guarded([&] { m_session.preview().print(*printer); }); });
    splitter->addWidget(controls);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(1, 1);
    // On a small screen, or at a large scale factor, the editing controls and the preview
    // scroll while the actions stay in sight under them: the window can be made as small as
    // the free area of the screen and "Salvar" and "Fechar" are still there.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"scbDesigner"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(splitter);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll, 1);
    outer->addLayout(actions);
    resize(1200, 720);
    WindowPlacement::remember(this, objectName());

    connect(m_title, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(m_sort, &QLineEdit::editingFinished, this, [this] { edited(); });
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(m_columns, &ReportColumnsModel::columnsEdited, this, [this] { edited(); });
    connect(add, &QPushButton::clicked, this, [this] { addColumn(); });
    connect(remove, &QPushButton::clicked, this,
            [this] { m_columns->removeColumn(m_table->currentIndex().row()); });
    connect(up, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentIndex().row();
        m_columns->moveColumn(row, -1);
        m_table->selectRow(row - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentIndex().row();
        m_columns->moveColumn(row, 1);
        m_table->selectRow(row + 1);
    });
    connect(save, &QPushButton::clicked, this, [this] { guarded([this] { this->save(); }); });
    connect(m_restore, &QPushButton::clicked, this,
            [this] { guarded([this] { restoreDefault(); }); });
    connect(make, &QPushButton::clicked, this, [this] { guarded([this] { createNew(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    load(m_session.definition());
}

ReportDesignerForm::~ReportDesignerForm()
{
    // The preview widget paints on the printer until it goes: it is destroyed first.
    delete m_preview;
    delete m_printer;
}

void ReportDesignerForm::load(const ReportDefinition& definition)
{
    m_loading = true;
    m_base = definition;
    m_title->setText(definition.title);
    m_orientation->setCurrentIndex(definition.orientation == QPageLayout::Portrait ? 0 : 1);
    m_columns->setColumns(definition.columns);
    for (qsizetype i = 0; i < m_classChecks.size(); ++i) {
        bool shown = false;
        for (const ReportColumn& c : definition.classColumns)
            shown = shown || c.field.compare(m_classChoices[i].field, Qt::CaseInsensitive) == 0;
        m_classChecks[i]->setChecked(shown);
    }
    m_sort->setText(definition.sortFields.join(u", "_s));
    const int group = m_group->findText(definition.group.field, Qt::MatchFixedString);
    m_group->setCurrentIndex(group < 0 ? 0 : group);
    m_loading = false;
    m_restore->setEnabled(m_session.canRestore());
    m_preview->updatePreview();
}

ReportDefinition ReportDesignerForm::editedDefinition() const
{
    ReportDefinition d = m_base;
    d.title = m_title->text();
    d.orientation =
        m_orientation->currentIndex() == 0 ? QPageLayout::Portrait : QPageLayout::Landscape;
    d.columns = m_columns->columns();
    // Class columns keep their settings from the definition; a newly shown one gets the
    // designer's defaults. They stay in their dataset order.
    QList<ReportColumn> classColumns;
    for (qsizetype i = 0; i < m_classChecks.size(); ++i) {
        if (!m_classChecks[i]->isChecked())
            continue;
        const ReportColumn& choice = m_classChoices[i];
        ReportColumn column = choice;
        for (const ReportColumn& c : m_base.classColumns)
            if (c.field.compare(choice.field, Qt::CaseInsensitive) == 0)
                column = c;
        classColumns << column;
    }
    d.classColumns = classColumns;
    QStringList sort;
    const QStringList fields = m_session.fieldNames();
    for (const QString& f : m_sort->text().split(u',', Qt::SkipEmptyParts))
        if (fields.contains(f.trimmed(), Qt::CaseInsensitive))
            sort << f.trimmed().toUpper();
    d.sortFields = sort;
    if (m_group->currentIndex() <= 0) {
        d.group = ReportGroup();
    } else if (m_group->currentText().compare(m_base.group.field, Qt::CaseInsensitive) != 0) {
        d.group.field = m_group->currentText();
        d.group.captionColumns.clear(); // the header then shows the field's own value
    }
    return d;
}

void ReportDesignerForm::edited()
{
    if (m_loading)
        return;
    m_session.setDefinition(editedDefinition());
    m_preview->updatePreview();
}

void ReportDesignerForm::save()
{
    m_session.setDefinition(editedDefinition());
    m_session.save();
    m_restore->setEnabled(m_session.canRestore());
}

void ReportDesignerForm::restoreDefault()
{
    if (m_session.restoreDefault())
        load(m_session.definition());
}

void ReportDesignerForm::createNew()
{
    m_session.setDefinition(editedDefinition());
    if (m_session.createNew())
        load(m_session.definition());
}

void ReportDesignerForm::addColumn()
{
    const QString field = m_fields->currentText();
    if (field.isEmpty())
        return;
    m_columns->addColumn({field, field, 15});
}
