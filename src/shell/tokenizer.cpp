// The word tokenizer (shell/tokenizer.h).
#include "shell/tokenizer.h"

#include <cstddef>
#include <cstring>

// Splits text into words: tok_next scans from tok_cursor through tok_word, which also moves the
// cursor on, then tok_store copies the word over the previous one in tok_buf.
const char* tok_cursor = nullptr;
char tok_buf[128] = {};

static bool tok_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

void tok_store(const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    if (n > sizeof tok_buf - 1) n = sizeof tok_buf - 1;
    std::memcpy(tok_buf, begin, n);
    tok_buf[n] = 0;
}

bool tok_word(const char* p, const char** begin, const char** end, const char** after) {
    while (*p && tok_separator(*p)) ++p;
    if (!*p) {
        *after = p;
        return false;
    }
    if (*p == '"') {
        *begin = ++p;
        while (*p && *p != '"' && *p != '\n' && *p != '\r') ++p;
        *end = p;
        // Left in place, the closing quote would open another word; an empty pair still counts as
        // a word.
        if (*p == '"') ++p;
    } else {
        *begin = p;
        while (*p && !tok_separator(*p)) ++p;
        *end = p;
    }
    *after = p;
    return true;
}

bool tok_next() {
    if (!tok_cursor) return false;
    const char *begin, *end;
    // At the end of the text tok_buf keeps the previous token, so only the result tells.
    if (!tok_word(tok_cursor, &begin, &end, &tok_cursor)) return false;
    tok_store(begin, end);
    return true;
}
