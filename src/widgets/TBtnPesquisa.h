#pragma once

#include "dataset/ClientDataset.h"
#include "widgets/PesquisaDialog.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

// The lookup button beside an entry: it opens a modal list over its data source.
//
// A click runs OnBeforePesq(sender, Boolean by reference; false cancels the lookup), then
// shows the list (an empty data source shows EmptyError through MensErro instead, when set),
// and after a pick, with the picked row current in the dataset, runs OnAfterPesq(sender).
// The button takes no focus, so the associated entry keeps it; after the list closes the
// focus is back on that entry. Everything runs through the host's failure handler.
class TBtnPesquisa : public QToolButton
{
    Q_OBJECT

public:
    using BeforePesqHandler = std::function<void(QObject* sender, bool& proceed)>;
    using AfterPesqHandler = std::function<void(QObject* sender)>;

    explicit TBtnPesquisa(QWidget* parent = nullptr);

    void Associate(QLineEdit* edit);
    QLineEdit* associated() const { return m_associated; }

    QString Title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // The rows of the list: a client dataset (e.g. the result of a TADOIBQuery).
    ClientDataset* DataSource() const { return m_dataSource; }
    void setDataSource(ClientDataset* dataSet);
    QString EmptyError() const { return m_emptyError; }
    void setEmptyError(const QString& text) { m_emptyError = text; }

    // The list's columns: the given fields in order (default: every field of the dataset),
    // each titled with its label (default: the field name).
    void setFields(const QStringList& fields) { m_fields = fields; }
    void setFieldLabel(const QString& field, const QString& label);
    QString fieldLabel(const QString& field) const;

    // A two-look glyph (enabled, disabled) side by side.
    void setGlyph(const QPixmap& glyph);

    BeforePesqHandler OnBeforePesq;
    AfterPesqHandler OnAfterPesq;

    // Runs the lookup as a click does; the list while it is open, else null.
    void Execute();
    PesquisaDialog* list() const { return m_list; }

private:
    void run();

    QPointer<QLineEdit> m_associated;
    QPointer<ClientDataset> m_dataSource;
    QPointer<PesquisaDialog> m_list;
    QString m_title;
    QString m_emptyError;
    QStringList m_fields;
    QHash<QString, QString> m_labels; // upper-case field name -> label
};
