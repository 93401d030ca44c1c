#pragma once
// The FORMAT texts of the meta tags: a kind prefix with its options, or a named format that stands for one.
//   "case:upper", "case:lower", "case:word"
//   "datetime:<strftime pattern>", with an input format "datetime:<pattern>" that reads the value
//   "num:<grouping>,<separator>,<decimals>,<point>,<positive prefix>,<positive suffix>,<negative prefix>,
//        <negative suffix>"
//   "tel:us-" or "tel:ca-" and "short", "long", "intl" or "hyphen"
// "misc:" and "text:" are known prefixes that no format of theirs is accepted for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFormatter {
  public:
    // Either text may be null.
    TFormatter(const char* format, const char* inputFormat);
    ~TFormatter();
    TFormatter(const TFormatter&) = delete;
    TFormatter& operator=(const TFormatter&) = delete;

    // 0 case, 1 datetime, 3 num, 4 tel; -1 when the format is not recognised.
    int32_t GetKind() const { return kind_; }

    // Writes the formatted input as a NUL-terminated text. 0 success; 1 a null pointer, a size below 2 or
    // an unrecognised format (and, for dates, an input the input format does not read whole); 2 the
    // output does not fit; 3 the input is no value of the kind.
    int32_t Format(char* output, uint32_t size, const char* input) const;

  private:
    enum Kind : int32_t { Case = 0, DateTime = 1, Misc = 2, Num = 3, Tel = 4, Text = 5 };
    enum class TelephoneStyle { None, Short, Long, International, Hyphen };

    struct NumberLayout {
        // From the right-most group leftwards: a size of 1 to 126, 0 repeating the size before it, 127
        // ending the grouping (the remaining digits form one group).
        std::vector<uint8_t> groups;
        std::string separator;
        int32_t decimals = -1;  // -1: as many fraction digits as the value has
        std::string point;
        std::string positivePrefix;
        std::string positiveSuffix;
        std::string negativePrefix;
        std::string negativeSuffix;
    };

    bool Accepts(Kind kind, const std::string& options);
    static std::unique_ptr<NumberLayout> ParseNumberLayout(const std::string& options);

    int32_t FormatCase(std::string& text, const std::string& input, uint32_t size) const;
    int32_t FormatDateTime(std::string& text, const std::string& input) const;
    int32_t FormatNumber(std::string& text, std::string input) const;
    int32_t FormatTelephone(std::string& text, const std::string& input, uint32_t size) const;
    std::string GroupDigits(const std::string& digits) const;

    int32_t kind_ = -1;
    std::optional<std::string> format_;
    std::optional<std::string> inputFormat_;
    std::string options_;  // the format after its prefix
    TelephoneStyle telephoneStyle_ = TelephoneStyle::None;
    std::unique_ptr<NumberLayout> layout_;
};
