#pragma once

// Moves values between a page's fields and its controls, in one direction per pass: loading shows the
// fields, saving reads and checks the controls. The first check that fails shows its message, puts the
// focus on the control and ends the pass (later calls do nothing).

#include <QString>
#include <cstdint>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

// Reads a signed 32-bit integer the way "%d" scans: blanks, an optional sign, digits. Returns the number of
// fields read: 1 when a number was read (rest receives what follows it), 0 when none (or when it does not fit
// in 32 bits), -1 when the text holds nothing but blanks.
int ScanInt32(const QString& text, int32_t* value, QString* rest = nullptr);

class DataExchange {
  public:
    explicit DataExchange(bool saveAndValidate) : save_(saveAndValidate) {}

    bool SaveAndValidate() const { return save_; }
    bool Failed() const { return failed_; }

    // A maximum length of 0 means none; longer texts are refused when saving.
    void Text(QLineEdit* control, QString& value, int maxLength = 0);
    void Text(QPlainTextEdit* control, QString& value, int maxLength = 0);
    // The whole text must be one integer between minimum and maximum.
    void Int(QLineEdit* control, int32_t& value, int32_t minimum = INT32_MIN, int32_t maximum = INT32_MAX);
    // 0 unchecked, 1 checked, 2 indeterminate.
    void Check(QCheckBox* control, int& value);
    // The index of the checked button of a group, -1 when none.
    void Radio(std::initializer_list<QRadioButton*> group, int& index);
    void ComboIndex(QComboBox* control, int& index);
    void ComboText(QComboBox* control, QString& value, int maxLength = 0);

  private:
    bool Skip() const { return failed_; }
    void Fail(QWidget* control, const QString& message);
    void CheckLength(QWidget* control, const QString& text, int maxLength);

    bool save_;
    bool failed_ = false;
};
