// .syx files from the windows: the configuration menu writes the chosen
// configuration and makes a file a new configuration (the box first, one
// undo step, a refused file leaving the library alone); the motor profile
// editor writes the nine packets its send would send.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include "config_encoder.h"
#include "dialogs.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_motor_profil.h"
#include "motor_profile.h"
#include "syx_file.h"
#include "window_world.h"

using Kind = korvane::ScriptedDialogs::Kind;
using korvane::ByteString;

namespace {

// "Zwei" assigns fader 1 (a limited range) and the upper encoder of strip 1.
const char* const kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane>
  <sets>
    <set name="Zwei">
      <element name="Drehregler 1 oben"><group>G</group><name>Knopf</name></element>
      <element name="Fader 1"><group>G</group><name>Fader</name></element>
    </set>
  </sets>
  <messagegroups>
    <messagegroup name="G">
      <message name="Fader"><left>B0,07</left><mode>14</mode><range>absolute</range><min>100</min><max>9000</max></message>
      <message name="Knopf"><left>B0,10,F1</left><mode>7</mode><range>full</range></message>
    </messagegroup>
  </messagegroups>
</korvane>
)";

struct SilentReport : korvane::EncoderReport {
    void sendFactorZero(int) override {}
    void refused(const std::vector<korvane::EncodeProblem>&) override {}
};

korvane::EncodeResult encode(const TFormMain& w, const QString& configuration) {
    SilentReport report;
    return korvane::KonfigurationSenden(TFormMainTestAccess::document(w), configuration.toStdString(),
                                        report);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray asBytes(const ByteString& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

struct Rig {
    Rig() {
        w.setProgramFolder(world.program());
        w.show();
        boxes.clear();  // the requests to choose interfaces at the first start
        parts(w).CB_Set->setCurrentIndex(parts(w).CB_Set->findText(QStringLiteral("Zwei")));
        w.CB_SetChange();
    }
    korvane::testing::WindowWorld world{kLibrary};
    korvane::ScriptedDialogs boxes;
    korvane::ScopedDialogs scope{&boxes};
    TFormMain w;
};

}  // namespace

class WindowSyxTest : public QObject {
    Q_OBJECT

private slots:
    // Export writes the send's SysEx; importing the file asks about the
    // approximated range first, names the configuration after the file,
    // gives the same packets again, and one undo takes it back.
    void exportThenImport() {
        Rig rig;
        rig.w.Menu_Sprache_English_Click();
        const QString file = rig.world.root() + QStringLiteral("/zwei");
        rig.boxes.setNextFile(file);  // no extension: ".syx" is added
        rig.w.menuEntry(u"Menu_Export_Syx_")->trigger();
        QCOMPARE(rig.boxes.texts(Kind::Error), QStringList());
        const korvane::EncodeResult sent = encode(rig.w, QStringLiteral("Zwei"));
        QCOMPARE(sent.packets.size(), std::size_t(2));
        QCOMPARE(fileBytes(file + QStringLiteral(".syx")), asBytes(korvane::configurationSyx(sent)));
        QVERIFY(rig.boxes.texts(Kind::Info).front().contains(QStringLiteral("2 element packets")));

        // Declining the approximations writes nothing.
        const QByteArray before = fileBytes(rig.world.working());
        rig.boxes.clear();
        rig.boxes.setNextFile(file + QStringLiteral(".syx"));
        rig.boxes.setNextAnswer(false);
        rig.w.menuEntry(u"Menu_Import_Syx_")->trigger();
        QCOMPARE(rig.boxes.texts(Kind::Question).size(), 1);
        QVERIFY(rig.boxes.texts(Kind::Question)
                    .front()
                    .startsWith(QStringLiteral(
                        "Reading the .syx file needed these approximations:\nLimited ranges")));
        QVERIFY(rig.boxes.texts(Kind::Prompt).isEmpty());
        QCOMPARE(fileBytes(rig.world.working()), before);

        // Going on: the file's name is offered; a taken one is asked again.
        rig.boxes.clear();
        rig.boxes.setNextFile(file + QStringLiteral(".syx"));
        rig.boxes.setNextAnswer(true);
        rig.boxes.setNextText(QStringLiteral("Zwei"));
        rig.boxes.setNextText(QStringLiteral("Aus Datei"));
        rig.w.menuEntry(u"Menu_Import_Syx_")->trigger();
        const auto& shown = rig.boxes.shown();
        const auto prompt =
            std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.kind == Kind::Prompt; });
        QVERIFY(prompt != shown.end());
        QCOMPARE(prompt->initial, QStringLiteral("zwei"));
        QCOMPARE(rig.boxes.texts(Kind::Error).size(), 1);
        QCOMPARE(parts(rig.w).CB_Set->currentText(), QStringLiteral("Aus Datei"));
        QCOMPARE(encode(rig.w, QStringLiteral("Aus Datei")).packets, sent.packets);

        rig.w.menuEntry(u"Menu_Rueckgaengig_")->trigger();
        QCOMPARE(parts(rig.w).CB_Set->findText(QStringLiteral("Aus Datei")), -1);
        QCOMPARE(fileBytes(rig.world.working()), before);
    }

    // A file that is not what a send or a dump holds is refused with the
    // place, in the language of the window, and the library stays as it was.
    void aRefusedFileChangesNothing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en"
                                 << "was not imported; the library is unchanged.\n\nByte 2 (0x2): Command 09";
        QTest::newRow("German")
            << "de"
            << "wurde nicht importiert; die Bibliothek ist unverändert.\n\nByte 2 (0x2): Befehl 09";
    }
    void aRefusedFileChangesNothing() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        Rig rig;
        if (language == QStringLiteral("en")) rig.w.Menu_Sprache_English_Click();
        const QString file = rig.world.root() + QStringLiteral("/fremd.syx");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromHex("f07d0900f7"));
        }
        const QByteArray before = fileBytes(rig.world.working());
        rig.boxes.clear();
        rig.boxes.setNextFile(file);
        rig.w.menuEntry(u"Menu_Import_Syx_")->trigger();
        QCOMPARE(rig.boxes.texts(Kind::Error).size(), 1);
        QVERIFY2(rig.boxes.texts(Kind::Error).front().contains(text),
                 qPrintable(rig.boxes.texts(Kind::Error).front()));
        QVERIFY(rig.boxes.texts(Kind::Prompt).isEmpty());
        QCOMPARE(fileBytes(rig.world.working()), before);
    }

    // The motor profile editor writes the nine packets its send would send
    // now: the table with its unsaved edits and the typed positioning time.
    void motorProfileExport() {
        Rig rig;
        TFormMotorProfil motor;
        rig.w.setMotorProfileWindow(&motor);
        {
            QFile out(rig.w.dataFolder() + QStringLiteral("/motorprofile.mp"));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvane>\n  <motorprofile>\n"
                "    <profil name=\"default\">\n"
                "      <fader1>255, 160, 96, 64, 32, 16, 8, 4, 2, 0, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0</fader1>\n"
                "      <tFactor>100</tFactor>\n      <tConst>100</tConst>\n"
                "    </profil>\n  </motorprofile>\n</korvane>\n");
        }
        rig.w.Menu_Motorprofileditor_Click();
        motor.FormActivate();
        motor.edFaktor->setText(QStringLiteral("77"));
        const QString file = rig.world.root() + QStringLiteral("/profil.syx");
        rig.boxes.clear();
        rig.boxes.setNextFile(file);
        motor.findChild<QAction*>(QStringLiteral("Menu_Export_Syx_"))->trigger();
        QCOMPARE(rig.boxes.texts(Kind::Error), QStringList());
        const ByteString expected = korvane::packetsSyx(
            korvane::MotorProfilePackets(*motor.profileTable(), 77, korvane::positioningTimeByte("100")));
        QCOMPARE(expected.size(), std::size_t(9 * 52));
        QCOMPARE(fileBytes(file), asBytes(expected));
    }
};

QTEST_MAIN(WindowSyxTest)
#include "window_syx_test.moc"
