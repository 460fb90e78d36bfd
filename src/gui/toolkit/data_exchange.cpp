/*
 * Moves values between a dialog's controls and the caller's variables, in the direction fixed by
 * saving_. A dialog's doDataExchange makes one call per control; when loading, the value is
 * formatted into the control, and when saving, the control's text is parsed and stored. The first
 * failure sets failed_, after which the remaining calls return without touching anything, so the
 * order of the calls decides which error the user sees. The parsers at the top write their result
 * only on success.
 */
#include "gui/toolkit/data_exchange.h"

#include "gui/toolkit/dialog.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/text_codec.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString formatRangeBound(double v)
{
    char buffer[64];
    // FLT_DIG digits hide the noise of a float widened to double: 0.1f prints as 0.1, not
    // 0.100000001490116.
    std::snprintf(buffer, sizeof buffer, "%.*g", FLT_DIG, v);
    return QString::fromLatin1(buffer);
}

} // namespace

bool parseDialogInteger(const QString& text, int32_t& value)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    int64_t v = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give nonsense,
    // hence the ASCII test.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        v = v * 10 + (text.at(i).unicode() - '0');
        // Capping after every digit keeps v * 10 far from overflowing 64 bits, however long the
        // text. The cap is one above INT32_MAX so that -2147483648 can still be reached.
        if (v > int64_t{INT32_MAX} + 1)
            v = int64_t{INT32_MAX} + 1; // saturates like the C library does
        ++i;
    }
    // Rejects empty text, blanks and a lone sign.
    if (i == digitsStart)
        return false;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    if (i != text.size())
        return false;
    if (negative)
        v = -v;
    // Only a positive value can still be too large: "2147483648" becomes 2147483647, while
    // "-9999999999" has already become -2147483648.
    if (v > INT32_MAX)
        v = INT32_MAX;
    value = static_cast<int32_t>(v);
    return true;
}

bool parseDialogNumber(const QString& text, double& value)
{
    const QByteArray bytes = text.toLocal8Bit();
    const char* start = bytes.constData();
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything but blanks after the number is an error, so "1.5 kg" is rejected as a whole rather
    // than read as 1.5.
    if (*end != '\0')
        return false;
    value = v;
    return true;
}

QString formatDialogNumber(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", FLT_DIG, static_cast<double>(value));
    return QString::fromLocal8Bit(buffer);
}

DataExchange::DataExchange(TemplateDialog& dialog, bool saveAndValidate)
    : dialog_(dialog), saving_(saveAndValidate)
{
}

QString DataExchange::controlText(int id) const
{
    return dialog_.itemText(id);
}

void DataExchange::setControlText(int id, const QString& text)
{
    dialog_.setItemText(id, text);
}

void DataExchange::fail(int id, const QString& message)
{
    // The message comes before the focus change, and selecting the whole text lets the user type
    // over the rejected entry.
    failed_ = true;
    messageBox(&dialog_, message, MessageIcon::Warning);
    if (QWidget* w = dialog_.item(id)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
    }
}

void DataExchange::text(int id, std::string& value, int maxChars)
{
    if (failed_)
        return;
    if (!saving_) {
        // The limit is set before the text because QLineEdit cuts text to its maximum length.
        if (maxChars > 0)
            if (auto* edit = dialog_.itemAs<QLineEdit>(id))
                edit->setMaxLength(maxChars);
        setControlText(id, fromCp1252(value));
        return;
    }
    // The length is checked on the converted bytes, the form in which the value is stored.
    const std::string typed = toCp1252(controlText(id));
    if (maxChars > 0 && static_cast<int>(typed.size()) > maxChars) {
        fail(id, QStringLiteral("Please enter no more than %1 characters.").arg(maxChars));
        return;
    }
    value = typed;
}

void DataExchange::text(int id, QString& value)
{
    if (failed_)
        return;
    if (saving_)
        value = controlText(id);
    else
        setControlText(id, value);
}

void DataExchange::integer(int id, int32_t& value)
{
    if (failed_)
        return;
    if (!saving_) {
        setControlText(id, QString::number(value));
        return;
    }
    int32_t parsed = 0;
    if (!parseDialogInteger(controlText(id), parsed)) {
        fail(id, QStringLiteral("Please enter an integer."));
        return;
    }
    value = parsed;
}

void DataExchange::integer(int id, int32_t& value, int32_t min, int32_t max)
{
    integer(id, value);
    // The call above has already stored the parsed number, so after a range failure value holds
    // the rejected one.
    if (failed_ || !saving_)
        return;
    if (value < min || value > max)
        fail(id, QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max));
}

void DataExchange::number(int id, float& value)
{
    if (failed_)
        return;
    if (!saving_) {
        setControlText(id, formatDialogNumber(value));
        return;
    }
    double parsed = 0.0;
    if (!parseDialogNumber(controlText(id), parsed)) {
        fail(id, QStringLiteral("Please enter a number."));
        return;
    }
    value = static_cast<float>(parsed);
}

void DataExchange::number(int id, float& value, float min, float max)
{
    number(id, value);
    if (failed_ || !saving_)
        return;
    // The comparison uses the value narrowed to float, so typing a bound is accepted: with min
    // 0.1f, "0.1" becomes exactly 0.1f, whereas the parsed double is slightly below it.
    if (value < min || value > max)
        fail(id, QStringLiteral("Please enter a number between %1 and %2.")
                     .arg(formatRangeBound(min), formatRangeBound(max)));
}

void DataExchange::radio(int firstId, int32_t& index)
{
    if (failed_)
        return;
    QButtonGroup* group = dialog_.radioGroup(firstId);
    if (!group)
        return;
    const QList<QAbstractButton*> buttons = group->buttons();
    // The index is the position within the group, not the control id. Without a group, index keeps
    // its value.
    if (saving_) {
        index = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons.at(i)->isChecked())
                index = static_cast<int32_t>(i);
        return;
    }
    // No button is checked for an index outside the group.
    group->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so this loop runs with exclusivity
    // off. For three buttons, index 1 gives off, on, off and -1 clears them all.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setChecked(i == index);
    group->setExclusive(true);
}
