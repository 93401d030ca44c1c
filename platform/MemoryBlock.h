#pragma once

#include <QByteArray>
#include <memory>

// A movable memory block handed between the clipboard, the preferences file and their callers: the
// handle owns the bytes; a null handle is no block. Its size is the byte count of the array.
using MemoryHandle = std::unique_ptr<QByteArray>;
