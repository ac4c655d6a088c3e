// The songs' lengths for the list's second column: each file is read once,
// on a thread of the lengths' own, and kept by path.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>

class SongLengths : public QObject {
    Q_OBJECT

public:
    SongLengths();
    ~SongLengths() override;

    // Starts reading the file's length unless it is known or being read;
    // `known` tells it, on this object's thread.
    void Request(const QString& path);
    // The length in milliseconds: -1 for a file that is no playable song,
    // -2 while it is not known yet.
    int32_t lengthOf(const QString& path) const;

    static constexpr int32_t UNKNOWN = -2;

signals:
    void known(const QString& path, int32_t milliseconds);

private:
    QHash<QString, int32_t> lengths_; // UNKNOWN while being read
    QThreadPool pool_;
};

// The list's text for a length: "m:ss", or nothing for a song without one.
QString LengthText(int32_t milliseconds);
