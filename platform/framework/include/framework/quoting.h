// Values as messages show them: whole, with control bytes escaped, so that
// nothing a user or a file typed (a line break, a NUL) ends or garbles the
// line of a message. Messages name files and typed values through these.
#pragma once

#include <string>
#include <string_view>

#include "framework/types.h"

namespace kvx {

// The value with control bytes escaped (a NUL as \0, a tab as \t, a line
// break as \n or \r, others as \xNN) and a quote and a backslash escaped,
// without quotes around it (a file name before a colon).
KVX_PLATFORM_API std::string EscapedValue(const std::string& value);
// The same in double quotes.
KVX_PLATFORM_API std::string QuotedValue(const std::string& value);
// A word a user typed where a command or an answer was wanted, in double
// quotes, as QuotedValue writes it and with every byte escaped (\xNN) that
// shows nothing or cannot be read as text: a byte of no UTF-8 character, a
// control character of C1, and the characters that take no room (a
// byte-order mark, a zero-width or direction mark, a no-break or soft
// hyphen), so that "\xEF\xBB\xBFREGEN" is not shown as "REGEN".
KVX_PLATFORM_API std::string QuotedWord(const std::string& word);
// A message as it is shown (a box, an echoed script line, an error): its
// control bytes escaped as EscapedValue escapes them, quotes and
// backslashes left as they are (the values in it are quoted already);
// `lineFeeds` keeps the line breaks that are the message's own (a box's
// lines). The drivers pass every text they show through it.
KVX_PLATFORM_API std::string ShownMessage(const std::string& text, bool lineFeeds = false);

// A text as XML 1.0 character data or an attribute's value (a picture's
// texts): & < > " as references, a character XML does not allow left out
// (a C0 control but tab, line feed and carriage return; U+FFFE, U+FFFF),
// and a byte that is no part of a UTF-8 character (an encoded surrogate,
// an overlong form, a stray continuation) as U+FFFD: a reader takes the
// picture whole whatever the text held. Written at `at`, which has room
// for 6 bytes per byte of the text; returns the end.
KVX_PLATFORM_API char* PutXmlText(char* at, std::string_view text);
inline std::string XmlText(std::string_view text) {
  std::string out(6 * text.size(), '\0');
  out.resize(PutXmlText(out.data(), text) - out.data());
  return out;
}

}  // namespace kvx
