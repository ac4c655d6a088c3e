// The playlist filter: a line stays shown when every word typed is found,
// ignoring case, in its title or in its file name.
#pragma once

#include <QString>
#include <QStringList>

class ListFilter {
public:
    explicit ListFilter(const QString& text = {});

    bool isEmpty() const { return words_.isEmpty(); }
    bool matches(const QString& title, const QString& fileName) const;

private:
    QStringList words_;
};
