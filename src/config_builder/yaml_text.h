#pragma once
// Placing outside text into the core's YAML, which is composed line by line.
// A value must read back as exactly the text that was written and must never
// change the structure of the document: readers of the libyaml family break
// lines at U+0085, U+2028 and U+2029, so a subscription-supplied value
// holding one could otherwise add a rule or a listener of its own.

#include <string>
#include <string_view>

namespace sorvanelle {

// `text` as a YAML double-quoted scalar, quotes included. Everything outside
// YAML's printable set is escaped (\\ \" \n \r \t, \xHH for other C0, DEL and
// C1 controls, \N \L \P for U+0085, U+2028, U+2029, \uXXXX for U+FEFF, U+FFFE,
// U+FFFF); invalid UTF-8 is replaced by U+FFFD first.
std::string yaml_double_quoted(std::string_view text);

// Whether `text` may be written as a bare (plain) scalar and still read back
// as the same string: an ASCII letter, then ASCII letters, digits, "-", "_"
// and ".", and not a word that YAML 1.1 resolves to a null or a boolean
// (null, ~, true, false, yes, no, on, off, y, n in any letter case). Numbers
// cannot pass: they do not start with a letter.
bool may_write_bare(std::string_view text);

// `text` bare when may_write_bare allows it, double-quoted otherwise.
std::string yaml_bare_or_quoted(std::string_view text);

// Whether `value` may stand bare inside a rule line "- TYPE,value,target"
// (one plain scalar): no comma, no ": " or " #", and no character a reader
// takes as a line break or that is not printable (C0 controls, DEL, U+0080 to
// U+009F, U+2028, U+2029, U+FEFF, U+FFFE, U+FFFF). Invalid UTF-8 is refused.
// The empty text is allowed.
bool may_stand_in_rule(std::string_view value);

}  // namespace sorvanelle
