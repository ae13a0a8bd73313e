#include "widgets/TBtnPesquisa.h"

#include "dataset/ClientDataset.h"
#include "host/Consiste.h"
#include "host/UncaughtFailure.h"
#include "widgets/PesquisaDialog.h"
#include "widgets/WidgetImages.h"

using namespace Qt::Literals::StringLiterals;

TBtnPesquisa::TBtnPesquisa(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setGlyph(WidgetImages::pesquisaGlyph());
    connect(this, &QToolButton::clicked, this, &TBtnPesquisa::Execute);
}

void TBtnPesquisa::Associate(QLineEdit* edit)
{
    m_associated = edit;
}

void TBtnPesquisa::setDataSource(ClientDataset* dataSet)
{
    m_dataSource = dataSet;
}

void TBtnPesquisa::setFieldLabel(const QString& field, const QString& label)
{
    m_labels.insert(field.toUpper(), label);
}

QString TBtnPesquisa::fieldLabel(const QString& field) const
{
    return m_labels.value(field.toUpper(), field);
}

void TBtnPesquisa::setGlyph(const QPixmap& glyph)
{
    setIcon(WidgetImages::iconFromGlyph(glyph));
    if (!glyph.isNull())
        setIconSize(QSize(glyph.height(), glyph.height()));
}

void TBtnPesquisa::Execute()
{
    guarded([this] { run(); });
}

void TBtnPesquisa::run()
{
    bool proceed = true;
    if (OnBeforePesq)
        OnBeforePesq(this, proceed);
    if (!proceed)
        return;
    ClientDataset* ds = m_dataSource;
    if (!ds || !ds->isActive() || ds->isEmpty()) {
        if (!m_emptyError.isEmpty())
            MensErro(m_emptyError, true);
        return;
    }

    QStringList fields = m_fields;
    if (fields.isEmpty()) {
        for (const FieldDef& def : ds->fieldDefs())
            fields << def.name;
    }
    QStringList labels;
    for (const QString& f : std::as_const(fields))
        labels << fieldLabel(f);

    PesquisaDialog dialog(ds, m_title, fields, labels, window());
    m_list = &dialog;
    const bool picked = dialog.exec() == QDialog::Accepted && dialog.pickedRow() >= 0;
    m_list = nullptr;
    // Back to the entry the lookup serves (its window regains the focus the list had).
    if (m_associated && m_associated->isEnabled()) {
        m_associated->window()->activateWindow();
        m_associated->setFocus(Qt::OtherFocusReason);
    }
    if (picked && OnAfterPesq)
        OnAfterPesq(this);
}
