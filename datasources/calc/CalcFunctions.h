#pragma once
// The names CALC knows: mathematical functions of one argument, list functions, the text functions len and
// num, the word operators and the constants true and false.

#include <cstdint>
#include <string_view>
#include <vector>

struct CalcFunction {
    enum Class : int32_t { Mathematical = 0, List = 1, Text = 3, WordOperator = 4, Constant = 5 };

    std::string_view name;
    Class functionClass;
    double value;             // a word operator's token, a constant's value
    double (*apply)(double);  // mathematical functions
    double lowest;            // the argument range of mathematical functions
    double highest;
};

// The function whose name is the whole word, ASCII case ignored; null when none.
const CalcFunction* FindCalcFunction(std::string_view word);

// A list function (sum, prod, min, max, mean, var) applied to values (at least one).
double ApplyListFunction(const CalcFunction& function, const std::vector<double>& values);
