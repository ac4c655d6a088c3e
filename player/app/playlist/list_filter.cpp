/*
 * Splits the typed text at spaces; the words may match in different places, and no words match
 * every line.
 */
#include "app/playlist/list_filter.h"

ListFilter::ListFilter(const QString& text) : words_(text.split(u' ', Qt::SkipEmptyParts)) {}

bool ListFilter::matches(const QString& title, const QString& fileName) const {
    for (const QString& word : words_)
        if (!title.contains(word, Qt::CaseInsensitive) &&
            !fileName.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}
