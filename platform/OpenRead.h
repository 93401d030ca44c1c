#pragma once

// How an opening reads the file: whole before it returns, for callers that use what they opened at once, or,
// for the user's own opening commands, in the background (BeginOpenDocument): the document may go on
// reading it after the window shows. Said by each opening for itself alone.
enum class OpenRead { kWhole, kInBackground };
