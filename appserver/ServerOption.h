#pragma once

#include "appserver/HttpRpcServer.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the command line of kiv33000-server asks for.
struct ServerOptions
{
    HttpRpcServer::Options server;
    QString demoFile; // --gerar-demo
    QString newFile;  // --criar-banco
    int legs = 150;   // --trechos
    QString tokenFile;
    bool open = false; // --sem-autenticacao
    QString certificate;
    QString key;
    QString metricsAddress = QStringLiteral("127.0.0.1");
    int metricsPort = -1; // --metricas; -1: none
    QString failCall;     // --falhar-chamada METHOD:N, a diagnostic for the tests
    QString callRecord;   // --registro-chamadas FILE, every call with its arguments
    bool help = false;
    bool version = false;
    QSet<QString> given; // the first names of the options given

    bool isSet(const QString& name) const { return given.contains(name); }
};

// One option of kiv33000-server: its names, the name of its value, its help and what it sets.
// The table gives the parser its options, the refusals their words and --ajuda its list, and
// the manual page is checked against it.
struct ServerOption
{
    // Sets the option's part of `options` from `value` (a flag has none); false with a
    // one-line `error` for a wrong value.
    using Setter = bool (*)(ServerOptions& options, const QString& value, QString* error);

    QStringList names; // "--porta"; aliases follow the first name
    QString valueName; // as --ajuda shows it ("ARQUIVO"); empty: a flag
    QString help;      // lines joined by '\n'
    Setter set;

    bool takesValue() const { return !valueName.isEmpty(); }
    QString name() const { return names.first(); }
};

// Every option, in the order of --ajuda.
const QList<ServerOption>& serverOptionTable();
// The option of that name (any of its names, dashes included); null for an unknown one.
const ServerOption* findServerOption(const QString& name);
// Reads the command line (the program's name first). False with one line in `error` for a
// wrong one; --ajuda and --versao are taken before any value is looked at.
bool parseServerCommandLine(const QStringList& arguments, ServerOptions* options, QString* error);
// The text of --ajuda: the synopsis, the options and the exit statuses.
QString serverUsage();
