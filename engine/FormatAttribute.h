#pragma once

class CText;
class TRequestContext;

// Reformats text with a tag's FORMAT (and, for @FORMAT, its INFORMAT, else null). A "datetime:" format
// without an input format first recognises the value's date: by the request's date, time and timestamp
// formats, else by the free-form parser. True when text was replaced; on any failure text stays as it
// was and, at log level 1 and above, a "[Warning] " line naming tagName goes to the request log.
bool ApplyFormatAttribute(TRequestContext* context, CText& text, const char* format, const char* inputFormat,
                          const char* tagName);
