#pragma once

#include <QLineEdit>

// A masked edit for short codes. The edit mask takes the form "<case><places>;<save>;<blank>":
// ">" shows the text in upper case ("<" in lower case); each place is "a"/"A" (a letter or a
// digit), "l"/"L" (a letter) or "0"/"9" (a digit); the upper-case letter and "0" make the place
// mandatory, which the edit leaves to the screen's checks. The text holds only what was typed
// (at most one character per place), already in its case.
class TMaskEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    QString EditMask() const { return m_mask; }
    void setEditMask(const QString& mask);

private:
    QString m_mask;
};
