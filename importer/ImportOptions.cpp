#include "importer/ImportOptions.h"

#include "importer/ImportCatalog.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Option
{
    QString name;
    QString value; // the value's name in the help; empty: a switch
    QString help;
    std::function<bool(ImportOptions&, const QStringList& values, QString& error)> apply;
    int values = 1;
};

bool dateOf(const QString& text, QDate& into, const QString& option, QString& error)
{
    into = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!into.isValid())
        into = QDate::fromString(text, u"dd/MM/yyyy"_s);
    if (!into.isValid())
        error = u"--%1: data inválida: %2 (AAAA-MM-DD ou DD/MM/AAAA)"_s.arg(option, text);
    return into.isValid();
}

// The importable table `name` given to --`option`; null, with `error` saying so, for any other.
const ImportCatalog::Table* importableTable(const QString& name, const QString& option,
                                            QString& error)
{
    const ImportCatalog::Table* t = ImportCatalog::find(name);
    if (!t)
        error = u"--%1: %2 não é uma tabela importável"_s.arg(option, name);
    return t;
}

QString pendingKind; // --tipo applies to the files after it

const QList<Option>& optionTable()
{
    static const QList<Option> table{
        {u"banco"_s, u"BANCO"_s,
         u"banco do servidor: um arquivo SQLite ou postgresql://usuário@máquina:porta/banco"_s,
         [](ImportOptions& o, const QStringList& v, QString&) {
             o.database = v[0];
             return true;
         }},
        {u"tipo"_s, u"TIPO"_s,
         u"o que os arquivos seguintes trazem: ssim ou o nome de uma tabela (padrão: "
         u"reconhecido pelo conteúdo)"_s,
         [](ImportOptions&, const QStringList& v, QString& error) {
             if (v[0].compare(u"ssim"_s, Qt::CaseInsensitive) != 0 && !ImportCatalog::find(v[0])) {
                 error = u"--tipo: %1 não é ssim nem uma tabela importável"_s.arg(v[0]);
                 return false;
             }
             pendingKind = v[0].toUpper();
             return true;
         }},
        {u"simular"_s, QString(),
         u"faz toda a importação e a desfaz no fim: só o resumo do que mudaria"_s,
         [](ImportOptions& o, const QStringList&, QString&) {
             o.simulate = true;
             return true;
         },
         0},
        {u"substituir"_s, u"TABELA"_s,
         u"remove da TABELA as linhas que os arquivos não trazem (pode repetir)"_s,
         [](ImportOptions& o, const QStringList& v, QString& error) {
             const ImportCatalog::Table* t = importableTable(v[0], u"substituir"_s, error);
             if (!t)
                 return false;
             o.replaced.append(t->name);
             return true;
         }},
        {u"previsao-de"_s, u"DATA"_s,
         u"remove as previsões (PREVISAOPAX) desde DATA que os arquivos não trazem"_s,
         [](ImportOptions& o, const QStringList& v, QString& error) {
             return dateOf(v[0], o.forecastFrom, u"previsao-de"_s, error);
         }},
        {u"previsao-ate"_s, u"DATA"_s, u"remove as previsões até DATA que os arquivos não trazem"_s,
         [](ImportOptions& o, const QStringList& v, QString& error) {
             return dateOf(v[0], o.forecastTo, u"previsao-ate"_s, error);
         }},
        {u"exportar"_s, u"TABELA ARQUIVO"_s,
         u"grava a TABELA em ARQUIVO.csv ou ARQUIVO.xlsx, no formato que a importação lê"_s,
         [](ImportOptions& o, const QStringList& v, QString& error) {
             const ImportCatalog::Table* t = importableTable(v[0], u"exportar"_s, error);
             if (!t)
                 return false;
             if (!v[1].endsWith(u".csv"_s, Qt::CaseInsensitive) &&
                 !v[1].endsWith(u".xlsx"_s, Qt::CaseInsensitive)) {
                 error = u"--exportar: o arquivo termina em .csv ou .xlsx: %1"_s.arg(v[1]);
                 return false;
             }
             o.exportTable = t->name;
             o.exportFile = v[1];
             return true;
         },
         2},
        {u"codificacao"_s, u"latin1"_s,
         u"lê os arquivos CSV como Latin-1 (padrão: UTF-8, e um arquivo que não o seja é "
         u"recusado)"_s,
         [](ImportOptions& o, const QStringList& v, QString& error) {
             if (v[0].compare(u"latin1"_s, Qt::CaseInsensitive) != 0 &&
                 v[0].compare(u"utf-8"_s, Qt::CaseInsensitive) != 0) {
                 error = u"--codificacao: latin1 ou utf-8, não %1"_s.arg(v[0]);
                 return false;
             }
             o.latin1 = v[0].compare(u"latin1"_s, Qt::CaseInsensitive) == 0;
             return true;
         }},
        {u"planilha"_s, u"NOME"_s, u"a planilha das pastas .xlsx a ler (padrão: a primeira)"_s,
         [](ImportOptions& o, const QStringList& v, QString&) {
             o.sheet = v[0];
             return true;
         }},
        {u"ajuda"_s, QString(), u"mostra esta ajuda"_s,
         [](ImportOptions& o, const QStringList&, QString&) {
             o.help = true;
             return true;
         },
         0},
        {u"versao"_s, QString(), u"mostra a versão"_s,
         [](ImportOptions& o, const QStringList&, QString&) {
             o.version = true;
             return true;
         },
         0},
    };
    return table;
}

} // namespace

bool ImportOptions::parse(const QStringList& arguments, ImportOptions& options, QString& error)
{
    pendingKind.clear();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith(u"--"_s) || a == u"--"_s) {
            options.files.append({a, pendingKind});
            continue;
        }
        const QString name = a.mid(2).section(u'=', 0, 0);
        const Option* found = nullptr;
        for (const Option& o : optionTable())
            if (o.name == name)
                found = &o;
        if (!found) {
            error = u"opção desconhecida: %1"_s.arg(a);
            return false;
        }
        QStringList values;
        if (a.contains(u'=') && found->values == 1)
            values.append(a.section(u'=', 1));
        while (values.size() < found->values) {
            if (++i >= arguments.size()) {
                error = u"--%1 pede %2"_s.arg(found->name, found->value);
                return false;
            }
            values.append(arguments[i]);
        }
        if (!found->apply(options, values, error))
            return false;
    }
    if (options.help || options.version)
        return true;
    if (options.database.isEmpty()) {
        error = u"falta --banco BANCO"_s;
        return false;
    }
    if (options.exportTable.isEmpty() && options.files.isEmpty()) {
        error = u"nenhum arquivo a importar"_s;
        return false;
    }
    if (!options.exportTable.isEmpty() && !options.files.isEmpty()) {
        error = u"--exportar não se junta à importação de arquivos"_s;
        return false;
    }
    if (options.forecastFrom.isValid() && options.forecastTo.isValid() &&
        options.forecastFrom > options.forecastTo) {
        error = u"--previsao-de depois de --previsao-ate"_s;
        return false;
    }
    return true;
}

QString ImportOptions::usage()
{
    QString text =
        u"uso: kiv33000-importar --banco BANCO [opções] ARQUIVO...\n"
        u"     kiv33000-importar --banco BANCO --exportar TABELA ARQUIVO\n\n"
        u"  Importa horários de companhias (SSIM), tabelas de cadastro e previsões de\n"
        u"  passageiros (CSV ou XLSX) em uma só transação: qualquer erro e nada muda.\n"
        u"  Saída 0: importado; 1: erros nos dados (listados); 2: linha de comando.\n\n"_s;
    for (const Option& o : optionTable()) {
        QString left = u"  --"_s + o.name;
        if (!o.value.isEmpty())
            left += u' ' + o.value;
        text += left.leftJustified(30) + o.help + u'\n';
    }
    text += u"\n  Tabelas: "_s;
    QStringList names;
    for (const ImportCatalog::Table& t : ImportCatalog::tables())
        names.append(t.name);
    return text + names.join(u", "_s) + u'\n';
}
