#include "hostapp/HostSetting.h"

#include "hostapp/HostSettings.h"

#include "base/SecretFile.h"

using namespace Qt::Literals::StringLiterals;

namespace {
using Kind = HostSetting::Kind;
using From = HostSetting::From;

// The value a row sets, reached from a const HostSettings for showing.
template <class T> const T& valueOf(T& (*field)(HostSettings&), const HostSettings& settings)
{
    return field(const_cast<HostSettings&>(settings));
}
} // namespace

const QList<HostSetting>& hostSettingsTable()
{
    // clang-format off
    static const QList<HostSetting> rows = {
        {u"FiliProc"_s, Kind::Text, From::Anywhere, u"filial corrente do usuário"_s,
         +[](HostSettings& s) -> QString& { return s.host.filiProc; }},
        {u"ModuFili"_s, Kind::Flag, From::Anywhere, u"S: o usuário não pode trocar de filial"_s,
         +[](HostSettings& s) -> bool& { return s.host.moduFili; }},
        {u"WebURL"_s, Kind::Text, From::Anywhere,
         u"servidor de aplicação (vazio: embutido neste processo)"_s,
         +[](HostSettings& s) -> QString& { return s.host.web.url; }},
        {u"WebPort"_s, Kind::Port, From::Anywhere, u"porta do servidor de aplicação"_s,
         +[](HostSettings& s) -> int& { return s.host.web.port; }},
        {u"WebTLS"_s, Kind::Flag, From::Anywhere,
         u"S: HTTPS, com o certificado e o nome do servidor verificados"_s,
         +[](HostSettings& s) -> bool& { return s.host.web.tls; }},
        {u"WebCA"_s, Kind::Text, From::Anywhere,
         u"autoridade certificadora (PEM) em que confiar no HTTPS (vazio:\nas do sistema)"_s,
         +[](HostSettings& s) -> QString& { return s.host.web.ca; }},
        // Listed with WebTokenArquivo: the file is the way to give it.
        {u"WebToken"_s, Kind::Secret, From::FilesOnly, QString(),
         +[](HostSettings& s) -> QByteArray& { return s.host.web.token; }},
        {u"WebTokenArquivo"_s, Kind::Text, From::Anywhere,
         u"arquivo com o token do servidor (só o dono pode lê-lo; a\nchave WebToken, o próprio "
         u"token, só no arquivo de configurações)"_s,
         +[](HostSettings& s) -> QString& { return s.webTokenFile; }},
        {u"BancoServidor"_s, Kind::Verbatim, From::Anywhere,
         u"banco do servidor embutido: arquivo SQLite ou postgresql://...\n(vazio: banco de "
         u"demonstração)"_s,
         +[](HostSettings& s) -> QString& { return s.serverDatabase; }},
        {u"BancoLocal"_s, Kind::Verbatim, From::Anywhere,
         u"banco local com a tabela FILIAL (vazio: o padrão)"_s,
         +[](HostSettings& s) -> QString& { return s.localDatabase; }},
        {u"Relatorios"_s, Kind::Verbatim, From::Anywhere,
         u"diretório das definições de relatório"_s,
         +[](HostSettings& s) -> QString& { return s.reportsDirectory; }},
        {u"Modulos"_s, Kind::Verbatim, From::Anywhere, u"diretório dos módulos"_s,
         +[](HostSettings& s) -> QString& { return s.moduleDirectory; }},
        {u"LembrarCriterios"_s, Kind::Flag, From::Anywhere,
         u"S: a tela do plano abre com os últimos critérios gerados"_s,
         +[](HostSettings& s) -> bool& { return s.plan.rememberCriteria; }},
        {u"HistoricoPlanos"_s, Kind::Count, From::Anywhere,
         u"planos guardados no histórico por filial e data (%1)"_s,
         +[](HostSettings& s) -> int& { return s.plan.historyPlans; }, 1, 1000},
    };
    // clang-format on
    return rows;
}

const HostSetting* findHostSetting(const QString& key)
{
    for (const HostSetting& row : hostSettingsTable()) {
        if (row.key.compare(key, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

bool HostSetting::assign(HostSettings& settings, const QString& text, QString* error) const
{
    switch (kind) {
    case Kind::Text:
        std::get<QString& (*)(HostSettings&)>(field)(settings) = text.trimmed();
        return true;
    case Kind::Verbatim:
        std::get<QString& (*)(HostSettings&)>(field)(settings) = text;
        return true;
    case Kind::Flag: {
        const std::optional<bool> flag = parseHostFlag(text);
        if (!flag) {
            *error = u"%1 deve ser S ou N, não '%2'."_s.arg(key, text);
            return false;
        }
        std::get<bool& (*)(HostSettings&)>(field)(settings) = *flag;
        return true;
    }
    case Kind::Port: {
        int& port = std::get<int& (*)(HostSettings&)>(field)(settings);
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (text.trimmed().isEmpty()) {
            port = valueOf(std::get<int& (*)(HostSettings&)>(field), HostSettings());
        } else if (!ok || value < 0 || value > 65535) {
            *error = u"%1 deve ser um número de porta (0 a 65535), não '%2'."_s.arg(key, text);
            return false;
        } else {
            port = value;
        }
        return true;
    }
    case Kind::Count: {
        bool ok = false;
        const int count = text.trimmed().toInt(&ok);
        if (!ok || count < least || count > most) {
            *error =
                u"%1 deve ser um número de %2 a %3, não '%4'."_s.arg(key).arg(least).arg(most).arg(
                    text);
            return false;
        }
        std::get<int& (*)(HostSettings&)>(field)(settings) = count;
        return true;
    }
    case Kind::Secret: {
        QByteArray& secret = std::get<QByteArray& (*)(HostSettings&)>(field)(settings);
        secret = text.trimmed().toUtf8();
        const QString why = secret.isEmpty() ? QString() : SecretFile::whyUnfit(secret);
        if (!why.isEmpty()) {
            *error = u"%1: %2."_s.arg(key, why);
            return false;
        }
        return true;
    }
    }
    return true;
}

QString HostSetting::text(const HostSettings& settings) const
{
    return std::visit(
        [&](auto get) -> QString {
            const auto& value = valueOf(get, settings);
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return value ? u"S"_s : u"N"_s;
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(value);
            else if constexpr (std::is_same_v<T, QByteArray>)
                return value.isEmpty() ? QString() : u"(definido)"_s;
            else
                return value;
        },
        field);
}

QString HostSetting::defaultText() const
{
    return text(HostSettings());
}

QVariant HostSetting::stored(const HostSettings& settings) const
{
    return std::visit([&](auto get) { return QVariant::fromValue(valueOf(get, settings)); }, field);
}
