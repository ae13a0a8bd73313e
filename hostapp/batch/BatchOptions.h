#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of `kivhost batch`: what a planner's script asks the plan screen to do.
// Parsing only checks the form of each option; whether a branch, a date or a company exists
// is the screen's to say, through its own messages, as it would to a user.
struct BatchOptions
{
    enum class Action { Salvar, Imprimir, Visualizar, Editar };
    enum class Companies { Todas, Nenhuma, Lista };
    enum class Periodicity { Todas, Diaria, DiasDaSemana };

    // Application server: a remote one at serverHost:serverPort, else the embedded one on
    // serverDatabase (empty: the demo database of the user's data directory).
    QString serverHost;
    int serverPort = 0;
    QString serverDatabase;
    QString tokenFile;     // --token-arquivo: the remote server's shared secret
    QString localDatabase; // the host's local database with FILIAL; empty: the embedded one

    std::optional<QString> currentBranch; // the host's current branch (FiliProc)
    bool fixedBranch = false;             // ModuFili

    // Steps on the screen, in the order they are done. An absent option leaves its entry or
    // group as the screen has it.
    std::optional<QString> branch;           // typed into the branch code field; "" clears it
    std::optional<QString> date;             // typed into the reference date; "" clears it
    std::optional<QStringList> companyTypes; // subset of nacional, internacional
    std::optional<QStringList> profiles;     // subset of regular, extras
    std::optional<QStringList> services;     // subset of refeicao, miscelanea, handling, manuseio
    std::optional<Periodicity> periodicity;
    QStringList weekdays; // with DiasDaSemana: subset of dom, seg, ter, qua, qui, sex, sab
    Companies companies = Companies::Todas;
    QStringList companyCodes; // with Lista, in the order given
    std::optional<QString> report;
    Action action = Action::Salvar;

    QString output;          // --saida
    bool perCompany = false; // --por-companhia: one file per company, --saida names it "{cia}"
    QString printer;         // --impressora
    QString dataFile;        // --dados
    int cancelAtLeg = 0;     // --cancelar-no-trecho; 0: never
    QString screenshot;      // --captura: a PNG of the plan screen after the action
    QString runCapture;      // --captura-execucao: PNGs of the screen during the run, by prefix
    QString historyFolder;   // --historico: the plan history's folder (empty: the user's)
    QString compareWith;     // --comparar-com: a --dados file the changes report compares with

    bool help = false;    // --ajuda: print the usage and stop
    bool version = false; // --versao: print the program's version and stop

    bool usesRemoteServer() const { return !serverHost.isEmpty(); }

    // The names of each group's boxes on the command line, in the order of the boxes on the
    // screen.
    static const QStringList& companyTypeNames(); // --tipo
    static const QStringList& profileNames();     // --perfil
    static const QStringList& serviceNames();     // --servicos
    static const QStringList& weekdayNames();     // --periodicidade, Sunday first

    // Parses the arguments that follow "batch". On a wrong command line returns nothing and
    // sets `error` to a one-line Portuguese explanation.
    static std::optional<BatchOptions> parse(const QStringList& arguments, QString* error);

    // The usage text of --ajuda (Portuguese, ends with a newline).
    static QString usage();
    // The hint that follows the one line of a wrong command line.
    static QString usageHint();
};
