#include "appserver/PrometheusText.h"

#include <QLocale>

#include <cmath>

QByteArray PrometheusText::escapeLabel(const QString& value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void PrometheusText::family(const QByteArray& name, const char* type, const QString& help)
{
    // In HELP only backslash and line feed are escaped.
    QByteArray text = help.toUtf8();
    text.replace('\\', "\\\\").replace('\n', "\\n");
    m_text += "# HELP " + name + ' ' + text + "\n# TYPE " + name + ' ' + type + '\n';
}

void PrometheusText::head(const QByteArray& name, const Labels& labels)
{
    m_text += name;
    if (labels.isEmpty()) {
        m_text += ' ';
        return;
    }
    m_text += '{';
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0)
            m_text += ',';
        m_text += labels[i].first + "=\"" + escapeLabel(labels[i].second) + '"';
    }
    m_text += "} ";
}

void PrometheusText::sample(const QByteArray& name, const Labels& labels, double value)
{
    head(name, labels);
    if (std::isinf(value))
        m_text += value > 0 ? "+Inf" : "-Inf";
    else if (std::isnan(value))
        m_text += "NaN";
    else
        m_text += QByteArray::number(value, 'g', QLocale::FloatingPointShortest); // never a comma
    m_text += '\n';
}

void PrometheusText::sample(const QByteArray& name, const Labels& labels, quint64 value)
{
    head(name, labels);
    m_text += QByteArray::number(value) + '\n';
}
