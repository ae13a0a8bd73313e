#include "ScreenFixture.h"

#include "plan/PlanMessages.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "screen/PlanScreenImages.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/HelpService.h"
#include "widgets/SystemColors.h"
#include "widgets/TAnimate.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"
#include "widgets/TPanel.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* p = qobject_cast<TPanel*>(w))
        return p->Caption();
    if (auto* f = qobject_cast<TButtonFlat*>(w))
        return f->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QString();
}

// The parent a control was designed on (the scroll box's content stands for the scroll box).
QString parentName(QWidget* w)
{
    QWidget* p = w->parentWidget();
    if (p && p->objectName() == u"scbRelContent"_s)
        return u"scbRel"_s;
    if (p && p->objectName() == u"qt_scrollarea_viewport"_s)
        p = p->parentWidget();
    return p ? p->objectName() : QString();
}

// The four images as drawn from their description, pixel by pixel.
QImage expectedCheckImage(bool disabled, bool marked)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 0));
    for (int x = 2; x <= 11; ++x)
        img.setPixel(x, 2, qRgb(0, 0, 0));
    for (int y = 3; y <= 11; ++y)
        img.setPixel(2, y, qRgb(0, 0, 0));
    for (int y = 3; y <= 11; ++y)
        for (int x = 3; x <= 11; ++x)
            img.setPixel(x, y, disabled ? qRgb(192, 192, 192) : qRgb(255, 255, 255));
    for (int y = 1; y <= 13; ++y)
        img.setPixel(13, y, qRgb(192, 192, 192));
    for (int x = 1; x <= 12; ++x)
        img.setPixel(x, 13, qRgb(192, 192, 192));
    if (marked) {
        const QList<QPoint> mark = {{10, 4}, {9, 5}, {10, 5}, {4, 6}, {8, 6}, {9, 6}, {10, 6},
                                    {4, 7},  {5, 7}, {7, 7},  {8, 7}, {9, 7}, {4, 8}, {5, 8},
                                    {6, 8},  {7, 8}, {8, 8},  {5, 9}, {6, 9}, {7, 9}, {6, 10}};
        for (const QPoint& p : mark)
            img.setPixel(p, disabled ? qRgb(128, 128, 128) : qRgb(0, 0, 0));
    }
    return img;
}

} // namespace

// The screen as designed: every control's place, caption, font and initial state, the
// window, the images, the message table and the tab order.
class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("checked"); // -1: no check box
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");

        auto row = [](const char* name, const char* parent, QRect r, const QString& caption,
                      int checked = -1, bool enabled = true, bool shown = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << r
                                << caption << checked << enabled << shown;
        };
        row("bvlRel", "grbDadosRel", {2, 37, 532, 10}, QString());
        row("scbRel", "grbDadosRel", {2, 54, 532, 295}, QString());
        row("panFilial", "scbRel", {0, 0, 532, 32}, u"panFilial"_s);
        row("panRel", "scbRel", {1, 33, 231, 234}, u" "_s);
        row("panComp", "scbRel", {233, 35, 299, 232}, u" "_s);
        row("lblFilial", "panFilial", {6, 8, 56, 13}, u"Filial"_s);
        row("medCdFilial", "panFilial", {64, 5, 40, 21}, QString());
        row("btpFilial", "panFilial", {108, 5, 21, 21}, QString());
        row("edtNmFilial", "panFilial", {134, 5, 390, 21}, QString(), -1, false);
        row("panDtRef", "panRel", {2, -2, 232, 30}, u" "_s);
        row("lblDtRef", "panDtRef", {6, 7, 120, 13}, u"Data Referência"_s);
        row("depDataRef", "panDtRef", {128, 4, 100, 21}, QString());
        row("grbtpcia", "panRel", {2, 27, 126, 57}, u"Tipo de Companhia"_s);
        row("chbnacional", "grbtpcia", {10, 17, 113, 17}, u"Nacional"_s, 1);
        row("chbinternacional", "grbtpcia", {10, 35, 113, 17}, u"Internacional"_s, 1);
        row("grbperfil", "panRel", {2, 85, 126, 57}, u"Perfil do Vôo"_s);
        row("chbregular", "grbperfil", {10, 17, 112, 17}, u"Regular"_s, 1);
        row("chbextras", "grbperfil", {10, 35, 112, 17}, u"Extras"_s, 1);
        row("grbtpservico", "panRel", {2, 143, 126, 91}, u"Tipo de Serviço"_s);
        row("chbrefeicao", "grbtpservico", {10, 15, 111, 17}, u"Refeição"_s, 1);
        row("chbmiscelanea", "grbtpservico", {10, 33, 111, 17}, u"Miscelânea"_s, 1);
        row("chbhanding", "grbtpservico", {10, 51, 111, 17}, u"Handling"_s, 1);
        row("chbManuseio", "grbtpservico", {10, 69, 111, 17}, u"Manuseio"_s, 1);
        row("grbperiodicidade", "panRel", {132, 27, 97, 207}, u"Periodicidade"_s);
        row("chbtodas", "grbperiodicidade", {9, 19, 84, 17}, u"Todas"_s, 1);
        row("chbdiaria", "grbperiodicidade", {9, 39, 84, 17}, u"Diária"_s, 0, false);
        row("chbdom", "grbperiodicidade", {9, 59, 84, 17}, u"Domingo"_s, 0, false);
        row("chbseg", "grbperiodicidade", {9, 79, 84, 17}, u"Segunda"_s, 0, false);
        row("chbter", "grbperiodicidade", {9, 99, 84, 17}, u"Terça"_s, 0, false);
        row("chbqua", "grbperiodicidade", {9, 119, 84, 17}, u"Quarta"_s, 0, false);
        row("chbqui", "grbperiodicidade", {9, 139, 84, 17}, u"Quinta"_s, 0, false);
        row("chbsex", "grbperiodicidade", {9, 159, 84, 17}, u"Sexta"_s, 0, false);
        row("chbsab", "grbperiodicidade", {9, 179, 84, 17}, u"Sábado"_s, 0, false);
        row("dbgCompanhia", "panComp", {0, 0, 299, 232}, QString());
        row("imgCheck", "panMenu", {438, 3, 16, 16}, QString(), -1, true, false);
        row("imgUncheck", "panMenu", {453, 3, 16, 16}, QString(), -1, true, false);
        row("imgDesCheck", "panMenu", {474, 3, 16, 16}, QString(), -1, true, false);
        row("imgDesUnCheck", "panMenu", {489, 3, 16, 16}, QString(), -1, true, false);
        row("panAnim", "frmPlanoAbast", {92, 125, 304, 137}, u" "_s, -1, true, false);
        row("panServ", "panAnim", {7, 7, 290, 123}, u" "_s);
        row("anmAnim", "panServ", {8, 10, 272, 60}, QString());
        row("lblAnim", "panServ", {7, 72, 161, 13}, u"Agrupando serviços. Aguarde..."_s);
        row("lblVoo", "panServ", {7, 89, 198, 13}, u"Vôo"_s, -1, true, false);
        row("sbtCancelPV", "panServ", {213, 83, 72, 21}, u"Cancelar"_s, -1, true, false);
        row("pgbAgrupServ", "panServ", {2, 107, 286, 13}, QString());
    }

    // Freshly made, before any activation.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(int, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);

        TfrmPlanoAbast screen;
        auto* w = screen.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(parentName(w), parent);
        QCOMPARE(w->geometry(), place);
        QCOMPARE(captionOf(w), caption);
        if (checked >= 0)
            QCOMPARE(qobject_cast<QCheckBox*>(w)->isChecked(), checked == 1);
        QCOMPARE(w->isEnabled(), enabled);
        QCOMPARE(!w->isHidden(), shown);
    }

    void fonts()
    {
        TfrmPlanoAbast screen;
        const QStringList bold = {u"lblFilial"_s, u"lblDtRef"_s,     u"grbtpcia"_s,
                                  u"grbperfil"_s, u"grbtpservico"_s, u"grbperiodicidade"_s};
        const QStringList regular = {u"chbnacional"_s, u"chbextras"_s, u"chbManuseio"_s,
                                     u"chbsab"_s, u"chbtodas"_s};
        for (const QString& name : bold + regular) {
            const QFont f = screen.findChild<QWidget*>(name)->font();
            QCOMPARE(f.family(), u"MS Sans Serif"_s);
            QCOMPARE(f.pointSize(), 8);
            QVERIFY2(f.bold() == bold.contains(name), qPrintable(name));
            // The machine stands its sans-serif in for the missing font.
            QCOMPARE(QFontInfo(f).family(), u"DejaVu Sans"_s);
        }
    }

    void colours()
    {
        TfrmPlanoAbast screen;
        auto base = [&](const char* name) {
            return screen.findChild<QWidget*>(QString::fromLatin1(name))
                ->palette()
                .color(QPalette::Disabled, QPalette::Base);
        };
        QCOMPARE(base("medCdFilial"), SystemColors::infoBk());
        QCOMPARE(base("depDataRef"), SystemColors::infoBk());
        QCOMPARE(base("dbgCompanhia"), SystemColors::infoBk());
        QCOMPARE(base("edtNmFilial"), SystemColors::btnFace());
        auto* edt = screen.findChild<QLineEdit*>(u"edtNmFilial"_s);
        QCOMPARE(edt->focusPolicy(), Qt::NoFocus);
        QCOMPARE(screen.findChild<TAnimate*>(u"anmAnim"_s)->Active(), false);
        QCOMPARE(screen.findChild<TAnimate*>(u"anmAnim"_s)->StopFrame(), 34);
        auto* pgb = screen.findChild<QProgressBar*>(u"pgbAgrupServ"_s);
        QCOMPARE(pgb->minimum(), 0);
        QCOMPARE(pgb->maximum(), 100);
        const QList<std::pair<const char*, int>> tags = {
            {"chbrefeicao", 1}, {"chbmiscelanea", 2}, {"chbhanding", 3}, {"chbManuseio", 5}};
        for (const auto& [name, tag] : tags)
            QCOMPARE(
                screen.findChild<QCheckBox*>(QString::fromLatin1(name))->property("Tag").toInt(),
                tag);
    }

    void windowAndCodes()
    {
        TfrmPlanoAbast screen;
        QCOMPARE(screen.windowTitle(), u"Plano de Abastecimento Global"_s);
        QCOMPARE(screen.size(), QSize(536, 378));
        QCOMPARE(screen.minimumSize(), screen.maximumSize()); // not resizable
        QCOMPARE(screen.HelpFile(), u"Kivhelp.hlp"_s);
        QCOMPARE(screen.HelpContext(), 10133000);
        QCOMPARE(screen.lblCodTela->text(), u"KIV33000"_s);
        QCOMPARE(screen.lblCodTela->width(), 51);
        QCOMPARE(screen.lblCodRel->text(), u"Kiv330"_s);
        QCOMPARE(screen.lblCodRel->width(), 34);
        QCOMPARE(screen.grbDadosRel->size(), QSize(536, 351));
        QCOMPARE(screen.msgPadrao().Messages(), planMessageLines());
        QCOMPARE(screen.msgPadrao().Messages().size(), 24);
        // The busy panel lies over the frame.
        QWidget* panAnim = screen.findChild<QWidget*>(u"panAnim"_s);
        QWidget* topmost = nullptr;
        for (QObject* child : screen.children())
            if (child->isWidgetType())
                topmost = static_cast<QWidget*>(child);
        QCOMPARE(topmost, panAnim);
    }

    void checkImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("marked");
        QTest::newRow("imgCheck") << u"imgCheck"_s << false << true;
        QTest::newRow("imgUncheck") << u"imgUncheck"_s << false << false;
        QTest::newRow("imgDesCheck") << u"imgDesCheck"_s << true << true;
        QTest::newRow("imgDesUnCheck") << u"imgDesUnCheck"_s << true << false;
    }

    void checkImages()
    {
        QFETCH(QString, name);
        QFETCH(bool, disabled);
        QFETCH(bool, marked);
        TfrmPlanoAbast screen;
        const QImage img = screen.findChild<QLabel*>(name)->pixmap().toImage().convertToFormat(
            QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(16, 16));
        const QImage expected = expectedCheckImage(disabled, marked);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QVERIFY2(img.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(u"pixel %1,%2"_s.arg(x).arg(y)));
    }

    void gridColumns()
    {
        TfrmPlanoAbast screen;
        auto* grid = screen.findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QCOMPARE(grid->Columns().size(), 2);
        QCOMPARE(grid->column(0).FieldName, u"IDCHECK"_s);
        QCOMPARE(grid->column(0).Title, QString(QChar(0x2714)));
        QVERIFY(QFontMetrics(grid->column(0).TitleFont).inFont(QChar(0x2714)));
        QCOMPARE(grid->column(1).FieldName, u"DSCIA"_s);
        QCOMPARE(grid->column(1).Title, u"Companhia"_s);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(grid->verticalHeader()->isHidden());
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(grid->showGrid());
    }

    // Within the scroll box: the criteria panel, the company grid, then the branch code; the
    // name field is never reached.
    void tabOrder()
    {
        ScreenFixture fx;
        TfrmPlanoAbast* screen = fx.open();
        QVERIFY(screen);
        auto* date = screen->findChild<QWidget*>(u"depDataRef"_s);
        date->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), date);

        const QStringList byTab = {u"chbnacional"_s, u"chbinternacional"_s, u"chbregular"_s,
                                   u"chbextras"_s,   u"chbrefeicao"_s,      u"chbmiscelanea"_s,
                                   u"chbhanding"_s,  u"chbManuseio"_s,      u"chbtodas"_s,
                                   u"dbgCompanhia"_s};
        QStringList visited;
        for (int i = 0; i < byTab.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, byTab); // the disabled periodicity boxes are skipped

        // The whole chain, disabled boxes included, as the design orders it.
        QStringList chain;
        for (QWidget* w = date->nextInFocusChain(); w != date && chain.size() < 40;
             w = w->nextInFocusChain()) {
            if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
                screen->findChild<QWidget*>(u"scbRel"_s)->isAncestorOf(w))
                chain << w->objectName();
        }
        const QStringList expected = {
            u"chbnacional"_s, u"chbinternacional"_s, u"chbregular"_s, u"chbextras"_s,
            u"chbrefeicao"_s, u"chbmiscelanea"_s,    u"chbhanding"_s, u"chbManuseio"_s,
            u"chbtodas"_s,    u"chbdiaria"_s,        u"chbdom"_s,     u"chbseg"_s,
            u"chbter"_s,      u"chbqua"_s,           u"chbqui"_s,     u"chbsex"_s,
            u"chbsab"_s,      u"dbgCompanhia"_s,     u"medCdFilial"_s};
        QCOMPARE(chain, expected);
    }

    void helpKey()
    {
        ScreenFixture fx;
        auto help = std::make_shared<RecordingHelpService>();
        auto previous = HelpService::install(help);
        TfrmPlanoAbast* screen = fx.open();
        QTest::keyClick(screen->findChild<QWidget*>(u"medCdFilial"_s), Qt::Key_F1);
        HelpService::install(previous);
        QCOMPARE(help->requests().size(), 1);
        QCOMPARE(help->requests().first().helpFile, u"Kivhelp.hlp"_s);
        QCOMPARE(help->requests().first().context, 10133000);
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
