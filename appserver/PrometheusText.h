#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Prometheus' text exposition format (version 0.0.4), written by hand: Debian 12 has no
// prometheus-cpp package, and the format is a few lines of text. Each family is its HELP and
// TYPE lines, then its samples; label values and help texts are escaped as the format asks.
class PrometheusText
{
public:
    using Labels = QList<QPair<QByteArray, QString>>;

    static constexpr const char* contentType = "text/plain; version=0.0.4; charset=utf-8";

    // Starts a family: `type` counter, gauge or histogram.
    void family(const QByteArray& name, const char* type, const QString& help);
    void sample(const QByteArray& name, const Labels& labels, double value);
    void sample(const QByteArray& name, const Labels& labels, quint64 value);

    const QByteArray& text() const { return m_text; }

    // `value` with backslash, double quote and line feed escaped, as inside a label's quotes.
    static QByteArray escapeLabel(const QString& value);

private:
    void head(const QByteArray& name, const Labels& labels);

    QByteArray m_text;
};
