#pragma once

#include <QString>

// Where the desktop keeps what its windows remember between runs for the user (their sizes,
// the folder a file was last saved in): the user's own settings file, under groups of their
// own beside the settings. The desktop host names the file it read the settings from; until
// then it is <config>/<organization>/<application>.ini of the user's config folder.
class UserStateFile
{
public:
    static QString path();
    static void setPath(const QString& path); // empty: back to the default
};
