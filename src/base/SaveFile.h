#pragma once

#include <QSaveFile>
#include <QString>

// A file written whole or not at all (QSaveFile) that also takes a short write as the
// failure it is. A disk that fills, or a file that reaches its size limit (ulimit -f, a
// quota), takes part of a write and reports nothing, and a write held in the buffer fails
// only when it is flushed; QSaveFile would then commit what reached the disk. Here a write
// is tried again for its rest (so the system says why it cannot), and commit() checks that
// the file holds every byte written before it replaces the previous one.
//
// A name that stands for something other than a regular file (a device such as /dev/full, a
// FIFO, a terminal, /dev/stdout) is refused at open(): writing a temporary file and renaming
// it over such a name would put a regular file in its place (where the user may write to
// its folder, as root in /dev).
class SaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // QSaveFile::open(), failing with the reason as the error text when the file exists and
    // is not a regular file.
    bool open(OpenMode flags) override;

    // QSaveFile::commit(), failing (with the reason as the error text, and the previous file
    // left as it was) when any byte written did not reach the file.
    bool commit();
    // Whether every byte written so far reached the temporary file (what is buffered is
    // flushed); false with the reason as the error text. The file stays open, not in place:
    // a set of files is checked whole before any of them replaces its previous one.
    bool complete();

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    QString failureText() const;

    QString m_writeFailure;
    qint64 m_end = 0; // one past the last byte written
};
