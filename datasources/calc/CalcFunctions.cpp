/*
 * Keeps the table of words an expression can use, finds a word in it and works out the list
 * functions. FindCalcFunction returns a pointer into the constant table, so the result stays valid
 * for the whole run and is never freed. An entry for a function of one argument carries the
 * pointer to call and its argument range. List functions carry no pointer: ApplyListFunction takes
 * the entry and tells them apart by name.
 */
#include "datasources/calc/CalcFunctions.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "foundation/Ascii.h"

namespace {

// Bound for an open end of an argument range: -M to M admits every finite double.
constexpr double M = DBL_MAX;

// The fraction is dropped first, so 4.7 gives 4! = 24, and anything below 2 gives 1. The product
// becomes infinite at 171!, where the loop stops; without that test a huge x would keep it
// multiplying.
double Factorial(double x) {
    double n = std::trunc(x);
    double product = 1;
    for (double k = 2; k <= n && std::isfinite(product); ++k) product *= k;
    return product;
}

double Abs(double x) {
    return std::fabs(x);
}
double Acos(double x) {
    return std::acos(x);
}
double Asin(double x) {
    return std::asin(x);
}
double Atan(double x) {
    return std::atan(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Exp(double x) {
    return std::exp(x);
}
double Floor(double x) {
    return std::floor(x);
}
double Log(double x) {
    return std::log(x);
}
double Log10(double x) {
    return std::log10(x);
}
double Sin(double x) {
    return std::sin(x);
}
double Sqrt(double x) {
    return std::sqrt(x);
}
double Tan(double x) {
    return std::tan(x);
}

using C = CalcFunction;

// Sorted by name: looked up by binary search. Word operators carry their token numbers.
constexpr std::array<CalcFunction, 31> Functions{{
    {"abs", C::Mathematical, 0, Abs, -M, M},
    {"acos", C::Mathematical, 0, Acos, -1, 1},
    {"and", C::WordOperator, 0, nullptr, 0, 0},
    {"asin", C::Mathematical, 0, Asin, -1, 1},
    {"atan", C::Mathematical, 0, Atan, -M, M},
    {"beginswith", C::WordOperator, 3, nullptr, 0, 0},
    {"ceil", C::Mathematical, 0, Ceil, -M, M},
    {"contains", C::WordOperator, 15, nullptr, 0, 0},
    {"cos", C::Mathematical, 0, Cos, -M, M},
    {"endswith", C::WordOperator, 9, nullptr, 0, 0},
    {"exp", C::Mathematical, 0, Exp, -M, M},
    {"fac", C::Mathematical, 0, Factorial, 0, M},
    {"false", C::Constant, 0, nullptr, 0, 0},
    {"floor", C::Mathematical, 0, Floor, -M, M},
    {"foreach", C::WordOperator, 19, nullptr, 0, 0},
    {"len", C::Text, 0, nullptr, 0, 0},
    {"log", C::Mathematical, 0, Log, 0, M},
    {"log10", C::Mathematical, 0, Log10, 0, M},
    {"max", C::List, 0, nullptr, 0, 0},
    {"mean", C::List, 0, nullptr, 0, 0},
    {"min", C::List, 0, nullptr, 0, 0},
    {"not", C::WordOperator, 24, nullptr, 0, 0},
    {"num", C::Text, 0, nullptr, 0, 0},
    {"or", C::WordOperator, 27, nullptr, 0, 0},
    {"prod", C::List, 0, nullptr, 0, 0},
    {"sin", C::Mathematical, 0, Sin, -M, M},
    {"sqrt", C::Mathematical, 0, Sqrt, 0, M},
    {"sum", C::List, 0, nullptr, 0, 0},
    {"tan", C::Mathematical, 0, Tan, -M, M},
    {"true", C::Constant, 1, nullptr, 0, 0},
    {"var", C::List, 0, nullptr, 0, 0},
}};

}  // namespace

const CalcFunction* FindCalcFunction(std::string_view word) {
    // The comparison takes C strings, so the word is copied to get the terminating NUL that a view
    // into a longer text lacks.
    std::string name(word);
    auto found = std::lower_bound(Functions.begin(), Functions.end(), name,
                                  [](const CalcFunction& f, const std::string& n) {
                                      return AsciiCompareNoCase(f.name.data(), n.c_str()) < 0;
                                  });
    // lower_bound gives the first name not below the word, so "cost" lands on endswith and needs
    // this equality test.
    return found != Functions.end() && AsciiCompareNoCase(found->name.data(), name.c_str()) == 0 ? &*found
                                                                                                 : nullptr;
}

// Names are compared exactly, as the table spells them in lower case. Whatever matches no test
// ends as var.
double ApplyListFunction(const CalcFunction& function, const std::vector<double>& values) {
    std::string_view name = function.name;
    double sum = 0;
    for (double v : values) sum += v;
    double count = static_cast<double>(values.size());
    if (name == "sum") return sum;
    if (name == "mean") return sum / count;
    if (name == "prod") {
        double product = 1;
        for (double v : values) product *= v;
        return product;
    }
    if (name == "min") {
        double least = DBL_MAX;
        for (double v : values) least = std::min(least, v);
        return least;
    }
    if (name == "max") {
        double most = -DBL_MAX;
        for (double v : values) most = std::max(most, v);
        return most;
    }
    // var: the sample variance; a single value varies by 0.
    if (values.size() < 2) return 0;
    // For 2, 4 and 6 the mean is 4, the squares add up to 4 + 0 + 4 = 8, and 8 / (3 - 1) gives 4.
    double mean = sum / count;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return squares / (count - 1);
}
