// A QString's text as the engine and the archive reader take it: UTF-16
// units, zero-terminated, valid as long as the string is not changed.
#pragma once

#include <QString>

inline const char16_t* utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}
