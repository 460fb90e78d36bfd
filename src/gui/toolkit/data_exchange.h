#pragma once

// Data exchange between a dialog's controls and its own copies of the values, with the
// standard validation: on loading the values go into the controls; on saving each control is
// read, parsed and checked in the order of the calls, and the first failure shows the
// standard warning, puts the focus on the control and stops the exchange.

#include <QString>

#include <cstdint>
#include <string>

class TemplateDialog;

class DataExchange
{
  public:
    DataExchange(TemplateDialog& dialog, bool saveAndValidate);

    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    // Text of Windows-1252 bytes; maxChars > 0 limits typing and is checked on saving.
    void text(int id, std::string& value, int maxChars = 0);
    void text(int id, QString& value);
    // A decimal integer ("Please enter an integer.").
    void integer(int id, int32_t& value);
    // An integer checked against min … max after parsing.
    void integer(int id, int32_t& value, int32_t min, int32_t max);
    // A number in the user's locale ("Please enter a number.").
    void number(int id, float& value);
    void number(int id, float& value, float min, float max);
    // Index of the checked radio button of the group starting at firstId, -1 for none.
    void radio(int firstId, int32_t& index);

  private:
    void fail(int id, const QString& message);
    QString controlText(int id) const;
    void setControlText(int id, const QString& text);

    TemplateDialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

// The standard parsers, exposed for the few places that read a control outside an exchange.
// An integer: optional blanks, an optional sign, decimal digits, optional blanks.
bool parseDialogInteger(const QString& text, int32_t& value);
// A number in the C library's current numeric locale.
bool parseDialogNumber(const QString& text, double& value);
// "%.*g" with 6 digits in the current numeric locale, as a number edit shows a float.
QString formatDialogNumber(float value);
