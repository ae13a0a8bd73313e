#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The command line of kiv33000-importar, read from one table of options (name, value, help)
// that --ajuda prints, so that the help and what is accepted cannot disagree.
struct ImportOptions
{
    struct File
    {
        QString path;
        QString kind; // --tipo given before it: a table's name or "ssim"; empty: by content
    };

    QString database;
    QList<File> files;
    bool simulate = false;
    QStringList replaced; // --substituir TABELA, upper case
    QDate forecastFrom, forecastTo;
    QString exportTable, exportFile;
    bool latin1 = false;
    QString sheet;
    bool help = false;
    bool version = false;

    // Fills `options` from the arguments (without the program's name); false with `error` set
    // when they are wrong.
    static bool parse(const QStringList& arguments, ImportOptions& options, QString& error);
    static QString usage();
};
