#include "plan/RememberedCriteria.h"

#include "dataset/ClientDataset.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

// The boxes of each group as the file names them, in the order of the boxes on the screen.
struct Group
{
    QString key;
    QList<std::pair<Chb, QString>> boxes;
};

const QList<Group>& groups()
{
    static const QList<Group> all = {
        {u"Tipo"_s,
         {{Chb::chbnacional, u"nacional"_s}, {Chb::chbinternacional, u"internacional"_s}}},
        {u"Perfil"_s, {{Chb::chbregular, u"regular"_s}, {Chb::chbextras, u"extras"_s}}},
        {u"Servicos"_s,
         {{Chb::chbrefeicao, u"refeicao"_s},
          {Chb::chbmiscelanea, u"miscelanea"_s},
          {Chb::chbhanding, u"handling"_s},
          {Chb::chbManuseio, u"manuseio"_s}}},
        {u"Periodicidade"_s,
         {{Chb::chbtodas, u"todas"_s},
          {Chb::chbdiaria, u"diaria"_s},
          {Chb::chbdom, u"dom"_s},
          {Chb::chbseg, u"seg"_s},
          {Chb::chbter, u"ter"_s},
          {Chb::chbqua, u"qua"_s},
          {Chb::chbqui, u"qui"_s},
          {Chb::chbsex, u"sex"_s},
          {Chb::chbsab, u"sab"_s}}},
    };
    return all;
}

const QString companiesKey = u"Companhias"_s;
const QString reportKey = u"Relatorio"_s;

QStringList listOf(const QSettings& ini, const QString& key)
{
    return ini.value(key).toString().split(u',', Qt::SkipEmptyParts);
}

// A box set as remembered when the screen lets it be set: a disabled one keeps its state.
void put(CompanyListView& view, Chb box, bool on)
{
    if (view.enabled(box))
        view.setChecked(box, on);
}

} // namespace

const QString RememberedCriteria::group = u"UltimosCriterios"_s;

QString RememberedCriteria::nameOf(Chb box)
{
    for (const Group& g : groups())
        for (const auto& [b, name] : g.boxes)
            if (b == box)
                return name;
    return QString();
}

RememberedCriteria RememberedCriteria::of(const CompanyListView& view,
                                          const ClientDataset& cdsCompanhia, const QString& report)
{
    RememberedCriteria out;
    for (const Group& g : groups())
        for (const auto& [box, name] : g.boxes)
            if (view.checked(box))
                out.checkedBoxes << box;
    const DataPacket list = cdsCompanhia.toPacket();
    const int check = list.fieldIndex(u"IDCHECK"_s);
    const int code = list.fieldIndex(u"CDCIA"_s);
    for (const QVariantList& row : list.rows)
        if (check >= 0 && code >= 0 && row.value(check).toString() == u"S")
            out.companies << row.value(code).toString();
    out.report = report;
    return out;
}

std::optional<RememberedCriteria> RememberedCriteria::load(const QString& file)
{
    if (file.isEmpty())
        return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(group);
    if (!ini.contains(groups().first().key))
        return std::nullopt;
    RememberedCriteria out;
    for (const Group& g : groups()) {
        const QStringList names = listOf(ini, g.key);
        for (const auto& [box, name] : g.boxes)
            if (names.contains(name))
                out.checkedBoxes << box;
    }
    out.companies = listOf(ini, companiesKey);
    out.report = ini.value(reportKey).toString();
    return out;
}

void RememberedCriteria::save(const QString& file) const
{
    if (file.isEmpty())
        return;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(group);
    for (const Group& g : groups()) {
        QStringList names;
        for (const auto& [box, name] : g.boxes)
            if (checkedBoxes.contains(box))
                names << name;
        ini.setValue(g.key, names.join(u','));
    }
    ini.setValue(companiesKey, companies.join(u','));
    ini.setValue(reportKey, report);
    ini.endGroup();
    ini.sync();
}

QStringList RememberedCriteria::restore(CompanyListView& view, ClientDataset& cdsCompanhia) const
{
    const auto on = [this](Chb box) { return checkedBoxes.contains(box); };
    // Types first: unchecking one drops its companies' picks, which are made below.
    for (const Group& g : groups().mid(0, 3))
        for (const auto& [box, name] : g.boxes)
            put(view, box, on(box));
    // "Todas" and "Diária" rule the weekdays, and "Todas" is enabled only without "Diária".
    if (on(Chb::chbtodas)) {
        put(view, Chb::chbdiaria, false);
        put(view, Chb::chbtodas, true);
    } else if (on(Chb::chbdiaria)) {
        put(view, Chb::chbtodas, false);
        put(view, Chb::chbdiaria, true);
    } else {
        put(view, Chb::chbtodas, false);
        put(view, Chb::chbdiaria, false);
        for (const auto& [box, name] : groups().last().boxes.mid(2))
            put(view, box, on(box));
    }

    if (!cdsCompanhia.isActive())
        return {}; // no list for the branch: nothing can be told about its companies
    QStringList dropped;
    for (const QString& code : companies) {
        const bool found = cdsCompanhia.locate({u"CDCIA"_s}, {code});
        const Chb type =
            cdsCompanhia.asString(u"IDNACCIA"_s) == u"1" ? Chb::chbnacional : Chb::chbinternacional;
        if (!found || !view.checked(type)) {
            dropped << code;
            continue;
        }
        cdsCompanhia.edit();
        cdsCompanhia.setValue(u"IDCHECK"_s, u"S"_s);
        cdsCompanhia.post();
    }
    cdsCompanhia.first();
    return dropped;
}
