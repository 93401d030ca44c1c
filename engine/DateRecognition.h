#pragma once
// Dates, times and timestamps written in a request's formats: how a value is recognised, and how a tag's
// FORMAT reformats a date it wrote.

#include <cstdint>

#include "foundation/DateTime.h"

class CText;
class TRequestContext;

enum class DateKind { Date, Time, Timestamp };

// How a value was read: by the request's format of its kind (to its end), by the free-form parsers, or
// not at all.
enum class DateRoute { None, Format, FreeForm };

// Reads value with the request's format of kind, else with the free-form parsers; record holds the result.
DateRoute ReadDateValue(TRequestContext& context, const CText& value, DateKind kind, DateTime& record);

// True when the record's flags fit kind: a date without a time, a time without a date, or both.
bool FlagsFitKind(const DateTime& record, DateKind kind);

// Recognition as the date tags use it: the format route, or the free-form route with fitting flags.
bool RecogniseDate(TRequestContext& context, const CText& value, DateKind kind, DateTime& record);

// Reformats text, which the tag wrote with inputFormat, by a FORMAT: a "datetime:" format or a plain
// strftime pattern reads text back with inputFormat; a format of another kind ("num:", "case:", ...)
// formats text as it stands. False, text unchanged, for a null argument or when the format cannot apply.
bool ApplyDateTimeFormat(TRequestContext* context, CText& text, const char* format, const char* inputFormat,
                         const char* tagName);

// The request's format of kind.
CText RequestDateFormat(TRequestContext& context, DateKind kind);

// The broken-down time printed with format under the "C" locale (at most 79 characters); empty when it
// does not fit.
CText FormatBrokenDownTime(const struct tm& time, const CText& format);
