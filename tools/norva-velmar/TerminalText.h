// Texts from input (a blob, a library, the host's messages about them) on
// their way to a terminal. Whatever they hold, what is printed is valid
// UTF-8 without a control character, so that no ESC, BEL, CR, BS or NUL of
// theirs can move the cursor, retitle the window or hide a line.
// Stateless; any thread.
#pragma once

#include <string>

namespace velmar {

// text with every control character (C0, DEL, and C1 as U+0080 to U+009F)
// as \xNN or \u00NN, and every byte that is not part of valid UTF-8 as
// \xNN. Other characters, quotes and backslashes included, stay as they are:
// for names printed bare and for whole messages.
std::string Printable(const std::string& text);

// text in double quotes, with \", \\, \n, \r, \t, and the rest as Printable
// gives it: for ids, names, URIs and paths that a message quotes.
std::string Escaped(const std::string& text);

// JSON text with DEL and the C1 controls, which JSON lets stand raw, as
// \u00NN escapes; the JSON means the same.
std::string JsonPrintable(const std::string& json);

}  // namespace velmar
