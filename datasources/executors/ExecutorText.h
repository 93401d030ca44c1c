#pragma once
// Conversions between the model's texts and the byte strings the executors work on, and the checks on
// names that request data reaches.

#include <string>

#include "foundation/Text.h"

// Every byte of text, a NUL inside it included.
std::string Bytes(const CText& text);
CText ToText(const std::string& bytes);

// Makes bytes inert inside a meta tag's quoted attribute: quotes and the starts of tags (the "@@name" form
// included) become tags that produce the same characters, so whatever the bytes hold is shown, never run.
std::string EscapeForTag(const std::string& bytes);

// The number of ".." components of a path whose separator is '/'.
int CountParentComponents(const std::string& path);
// The path with "." and ".." components resolved by their names alone; "/" stays "/".
std::string NormalizePath(const std::string& path);
// True when path (normalized) is root or lies inside it.
bool IsInsideRoot(const std::string& path, const std::string& root);
// The real path of an existing path (symbolic links resolved) when it is root's real path or lies inside
// it; empty when it is missing or leads out of root.
std::string RealPathInsideRoot(const std::string& path, const std::string& root);
// True when path lies inside root by its names and, symbolic links resolved, by where it really is: the
// file's real path, or its nearest existing folder's for a file still to be written. An empty root holds
// nothing.
bool StaysInsideRoot(const std::string& path, const std::string& root);
