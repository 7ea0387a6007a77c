// The word tokenizer of the command line and the level-script reader: words split at
// blanks, tabs, commas and line ends, a word in double quotes kept whole.
#pragma once

// Tokenizer: the caller points tok_cursor at the text first.
extern const char* tok_cursor;
extern char tok_buf[128];  // the token tok_next read, cut to 127 characters
bool tok_next();
// Finds the next word from p: [*begin, *end) is its text (without quotes), *after where the
// scan goes on. False when only separators are left (*after at the end).
bool tok_word(const char* p, const char** begin, const char** end, const char** after);
// Stores [begin, end) as the token; a word longer than the buffer keeps its first 127
// characters (the cursor still moves past all of it).
void tok_store(const char* begin, const char* end);
