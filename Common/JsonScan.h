#pragma once

#include <QtGlobal>

#include <cstring>

// Byte walks over a JSON text that must not parse it (a reply is rewritten or cut before the parser sees it).
namespace JsonScan {

// The index of the quote that closes the string opened by the quote at `open`: the next quote that an odd
// run of backslashes does not escape; `size` when the string is not closed.
inline qsizetype stringEnd(const char* text, qsizetype open, qsizetype size)
{
    qsizetype i = open;
    for (;;) {
        const void* quote = std::memchr(text + i + 1, '"', size_t(size - i - 1));
        if (!quote)
            return size;
        i = static_cast<const char*>(quote) - text;
        qsizetype backslashes = 0;
        while (text[i - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return i;
    }
}

} // namespace JsonScan
