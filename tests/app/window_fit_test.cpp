// Every window fits the screens people have, at their display scales, and
// the scaled surface map still selects the element under the mouse.
//
// The screen of a run is fixed when the application starts, so each row runs
// this program again with the row's screen (the offscreen platform's screen
// file and QT_SCALE_FACTOR) and the one function that checks the windows.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "design_scaler.h"
#include "dialogs.h"
#include "eliding_label.h"
#include "form_main.h"
#include "form_main_access.h"
#include "form_midimon.h"
#include "form_neu_objekt.h"
#include "program.h"
#include "prompt_layout.h"
#include "surface_map.h"
#include "window_world.h"

namespace {
constexpr const char* kChild = "KORVANE_FIT_CHILD";
}

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowFitsTheScreen_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1366x768 at 100 %") << 1366 << 768 << "1";
        QTest::newRow("1920x1080 at 150 %") << 1920 << 1080 << "1.5";
        QTest::newRow("2560x1440 at 200 %") << 2560 << 1440 << "2";
    }

    void everyWindowFitsTheScreen() {
        if (qEnvironmentVariableIsSet(kChild)) QSKIP("runs in the parent only");
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, scale);
        QTemporaryDir dir;
        QFile screen(dir.filePath(QStringLiteral("screen.json")));
        QVERIFY(screen.open(QIODevice::WriteOnly));
        screen.write(QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,)"
                                    R"("logicalDpi":96,"logicalBaseDpi":96}]})")
                         .arg(width)
                         .arg(height)
                         .toUtf8());
        screen.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=screen.json"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QString::fromLatin1(kChild), QStringLiteral("%1x%2").arg(width).arg(height));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("windowsOnThisScreen")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) QFAIL(output.constData());
    }

    // The status bar's port line is cut in the middle, keeps its end (the
    // firmware) in view, has the whole line as its hint, and gives way to a
    // temporary message.
    void statusBarShowsLongTexts() {
        if (qEnvironmentVariableIsSet(kChild)) QSKIP("runs in the parent only");
        const korvane::testing::WindowWorld world;
        korvane::ScriptedDialogs boxes;
        korvane::ScopedDialogs scope(&boxes);
        korvane::EditorWindows windows;
        TFormMain& main = windows.main();
        korvane::testing::withoutMidi(main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* ports = main.findChild<korvane::ElidingLabel*>(QStringLiteral("StatusMidi"));
        QVERIFY(ports);
        const QString line = QStringLiteral("MIDI in: ") + QString(120, QLatin1Char('x')) +
                             QStringLiteral(" (geöffnet) | MIDI out: Korvane Port 2 | Firmware 3.044");
        ports->setText(line);
        ports->repaint();
        const QString shown = ports->shownText();
        QVERIFY2(shown != line && shown.startsWith(QStringLiteral("MIDI in: x")) &&
                     shown.endsWith(QStringLiteral("Firmware 3.044")),
                 qPrintable(shown));
        QVERIFY(ports->geometry().right() <= main.statusBar()->width());
        QCOMPARE(ports->toolTip(), line);

        const QString message = QStringLiteral("MIDI out: Korvane Port 2 ist wieder verbunden.");
        main.statusBar()->showMessage(message);
        QTRY_VERIFY(ports->x() >= main.statusBar()->fontMetrics().horizontalAdvance(message));
        main.statusBar()->clearMessage();
        QTRY_VERIFY(ports->width() > ports->minimumSizeHint().width());
    }

    // Headings and titles that were cut or ran together, in both languages.
    void headingsAndTitlesShowWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << "de";
        QTest::newRow("en") << "en";
    }

    void headingsAndTitlesShowWhole() {
        if (qEnvironmentVariableIsSet(kChild)) QSKIP("runs in the parent only");
        QFETCH(QString, language);
        const korvane::testing::WindowWorld world;
        korvane::ScriptedDialogs boxes;
        korvane::ScopedDialogs scope(&boxes);
        korvane::EditorWindows windows;
        korvane::testing::withoutMidi(windows.main());
        windows.main().show();
        windows.main().SwitchLanguage(language);

        QWidget* motor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormMotorProfil")) motor = w;
        QVERIFY(motor);
        const QWidget* client = motor->findChild<QWidget*>(QStringLiteral("client"));
        QVERIFY(client);
        QRect previous;
        for (const char* name : {"lb_TabelleKopf1", "lb_TabelleKopf2"}) {
            const auto* heading = motor->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(heading);
            QVERIFY(!heading->text().isEmpty());
            const int needed = heading->fontMetrics().horizontalAdvance(heading->text());
            QVERIFY2(needed <= heading->width(), name);
            // Clear of the window's edge and of the other half.
            const QRect inked(heading->geometry().center().x() - needed / 2, heading->y(), needed,
                              heading->height());
            QVERIFY2(inked.right() < client->width() - 2, name);
            QVERIFY2(!inked.intersects(previous), name);
            previous = inked;
        }

        for (const char* name : {"rb_ZeigeAlle", "rb_ZeigeSelektierten", "rb_monoton", "rb_beliebig"}) {
            const auto* choice = motor->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(choice);
            QVERIFY2(choice->sizeHint().width() <= choice->width(), name);
        }

        QDialog& prompt = windows.nameDialog();
        prompt.setWindowTitle(QStringLiteral("Gruppe \"Standard Controller Liste NRPN\" kopieren"));
        QFont bold = prompt.font();
        bold.setBold(true);
        QVERIFY(korvane::prompt::fittedSize(&prompt).width() >
                QFontMetrics(bold).horizontalAdvance(prompt.windowTitle()));
    }

    // Run by the rows above on their screen.
    void windowsOnThisScreen() {
        if (!qEnvironmentVariableIsSet(kChild)) QSKIP("runs on a screen of its own only");
        const korvane::testing::WindowWorld world;
        korvane::ScriptedDialogs boxes;
        korvane::ScopedDialogs scope(&boxes);
        korvane::EditorWindows windows;
        TFormMain& main = windows.main();
        korvane::testing::withoutMidi(main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // The screen is the row's: its pixels are the logical size times the scale.
        const QRect available = main.screen()->availableGeometry();
        const QSize pixels = main.screen()->geometry().size() * main.screen()->devicePixelRatio();
        QCOMPARE(QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height()),
                 qEnvironmentVariable(kChild));
        QWidget* motor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormMotorProfil")) motor = w;
        QVERIFY(motor);
        for (QWidget* window :
             {static_cast<QWidget*>(&main), static_cast<QWidget*>(&windows.monitor()), motor}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY2(available.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                                    .arg(window->objectName())
                                    .arg(window->frameGeometry().x())
                                    .arg(window->frameGeometry().y())
                                    .arg(window->frameGeometry().width())
                                    .arg(window->frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
        }

        // The map shows at the scale of its window; a click where the scaled
        // picture of the third strip's key is selects that element.
        auto* view = main.findChild<korvane::ScaledView*>();
        QVERIFY(view);
        const qreal f = view->factor();
        QVERIFY(f > 0.5 && f <= 1.0);
        // Group box (4, 2), panel inside it (4, 18), key at (155, 128) 28 x 20.
        const QPointF designCentre(4 + 4 + 155 + 14, 2 + 18 + 128 + 10);
        const QPoint at = view->area()->mapTo(&main, (designCentre * f).toPoint());
        // Texts scale with the map, the styled description included.
        const auto& parts = TFormMainTestAccess::parts(main);
        QCOMPARE(parts.MemoDescription->font().pointSizeF(), parts.labelKonfiguration->font().pointSizeF());
        QCOMPARE(parts.labelKonfiguration->font().pointSizeF(), QApplication::font().pointSizeF() * f);
        // So do the buttons' pictures (28 x 28 at 100 %).
        QCOMPARE(parts.bt_AenderungenUebernehmen->iconSize().width(), qRound(28 * f));

        main.activateWindow();
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(TFormMainTestAccess::selectedElement(main), 11);
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
