/*
 * Limits a line edit to a short code, place by place. setEditMask takes the mask's first part,
 * turns its leading mark into a letter case and hands both to a MaskValidator, which then checks
 * each change and rewrites its case.
 */
#include "widgets/TMaskEdit.h"

#include <QValidator>

namespace {

// Accepts a text whose characters fit their places, bringing letters to the mask's case on
// the way in, so a single change notice carries the final text.
class MaskValidator : public QValidator
{
public:
    MaskValidator(QString places, int letterCase, QObject* parent)
        : QValidator(parent), m_places(std::move(places)), m_case(letterCase)
    {
    }

    State validate(QString& input, int&) const override
    {
        if (input.size() > m_places.size())
            return Invalid;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            const QChar place = m_places.at(i).toLower();
            const bool ascii = c.unicode() < 128;
            // Places other than a and l take a digit. The ASCII test keeps out accented letters
            // and the digits of other scripts, which QChar's tests would pass.
            const bool ok = place == QLatin1Char('a')   ? ascii && c.isLetterOrNumber()
                            : place == QLatin1Char('l') ? ascii && c.isLetter()
                                                        : ascii && c.isDigit();
            if (!ok)
                return Invalid;
        }
        if (m_case > 0)
            input = input.toUpper();
        else if (m_case < 0)
            input = input.toLower();
        // Short and empty texts pass too, so this result doesn't mean the code is complete.
        return Acceptable;
    }

private:
    QString m_places;
    int m_case;
};

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::setEditMask(const QString& mask)
{
    m_mask = mask;
    QString places = mask.section(QLatin1Char(';'), 0, 0);
    int letterCase = 0;
    if (places.startsWith(QLatin1Char('>'))) {
        letterCase = 1;
        places.remove(0, 1);
    } else if (places.startsWith(QLatin1Char('<'))) {
        letterCase = -1;
        places.remove(0, 1);
    }
    // The case mark must be gone before counting: ">LL00;0;_" leaves LL00, a limit of 4.
    setMaxLength(int(places.size()));
    setValidator(new MaskValidator(places, letterCase, this));
}
