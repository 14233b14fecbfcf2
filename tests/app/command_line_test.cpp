// The programs as a user starts them: their command-line answers, and the
// editor ending cleanly on SIGTERM and SIGINT.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "version.h"

namespace {

QString program(const char* name) { return QStringLiteral(KORVANE_BIN_DIR "/") + QLatin1String(name); }

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& exe, const QStringList& args) {
    QProcess p;
    p.start(exe, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void commandLines_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QStringList>("expected");

        const QString version = QString::fromLatin1(korvane::kVersion.data(), korvane::kVersion.size());
        QTest::newRow("editor --version") << program("korvane-editor") << QStringList{"--version"} << 0
                                          << "out" << QStringList{"korvane-editor " + version + "\n"};
        QTest::newRow("cli --version") << program("korvane") << QStringList{"--version"} << 0 << "out"
                                       << QStringList{"korvane " + version + "\n"};
        QTest::newRow("editor --help") << program("korvane-editor") << QStringList{"--help"} << 0 << "out"
                                       << QStringList{"--version", "F1"};
        // An unknown command is named and the known ones are listed, so the
        // user sees at once what was meant.
        QTest::newRow("cli unknown command")
            << program("korvane") << QStringList{"bogus"} << 1 << "err"
            << QStringList{"unknown command 'bogus'", "ports", "encode", "send"};
        // A known command with the wrong arguments is not called unknown.
        QTest::newRow("cli known command, wrong arguments")
            << program("korvane") << QStringList{"encode"} << 1 << "err" << QStringList{"'encode'"};
        // Every command of the tool first, then one list of exit codes.
        QTest::newRow("cli --help")
            << program("korvane") << QStringList{"--help"} << 0 << "out"
            << QStringList{"  korvane ports",        "  korvane send",
                           "  korvane fetch",        "  korvane compare",
                           "  korvane profile-send", "  korvane export-syx",
                           "  korvane import-syx",   "  korvane import LIBRARY",
                           "  korvane overview",     "  korvane compare DOCUMENT CONFIGURATION --with OTHER",
                           "Exit codes: 0"};
        QTest::newRow("cli profile-send without ports")
            << program("korvane") << QStringList{"profile-send", "motorprofile.def", "default"} << 1 << "err"
            << QStringList{"korvane: profile-send needs --out NAME and --in NAME"};
        // Two configurations of a document compared without a device: what
        // both send per differing element, and exit 0 / 6 / 2 as compare does.
        const QString def = program("korvane.def");
        QTest::newRow("cli compare --with, same")
            << program("korvane") << QStringList{"compare", def, "CC Standard", "--with", "CC Standard"} << 0
            << "out" << QStringList{"The configurations \"CC Standard\" and \"CC Standard\" are the same\n"};
        QTest::newRow("cli compare --with, different")
            << program("korvane")
            << QStringList{"compare", def, "CC Standard", "--with", "Standard Tarvok NRPN"} << 6 << "out"
            << QStringList{"Fader 1: CC Standard: CC 7 · ch 1 — Standard Tarvok NRPN: NRPN 0/0 · ch 1\n",
                           "64 elements differ\n"};
        QTest::newRow("cli compare --with, unknown")
            << program("korvane") << QStringList{"compare", def, "CC Standard", "--with", "Nope"} << 2
            << "err" << QStringList{"no configuration 'Nope'", "  Standard Tarvok NRPN", "  CC Standard"};
        // The simulator's --version takes a value; its help must not let a
        // user expect the program's version from it.
        QTest::newRow("sim --help") << program("korvane-sim") << QStringList{"--help"} << 0 << "out"
                                    << QStringList{"--version TEXT", "does not print"};
    }

    void commandLines() {
        QFETCH(QString, exe);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stream);
        QFETCH(QStringList, expected);
        const Run r = run(exe, args);
        QCOMPARE(r.exitCode, exitCode);
        const QString& text = stream == "out" ? r.out : r.err;
        if (expected.size() == 1 && expected.front().endsWith('\n')) {
            QCOMPARE(text, expected.front());
            return;
        }
        // The parts in the order given.
        qsizetype from = 0;
        for (const QString& part : expected) {
            const qsizetype at = text.indexOf(part, from);
            QVERIFY2(at >= 0, qPrintable(part + " not in (after what came before): " + text));
            from = at + part.size();
        }
        if (stream == "err" && exitCode == 1 && args == QStringList{"encode"})
            QVERIFY2(!text.contains("unknown command"), qPrintable(text));
    }

    // The list an unknown command prints is kept by hand beside the help
    // text; a command added to one and not the other would be hidden from
    // the user who mistyped it.
    void unknownCommandListsEveryCommandOfTheHelp() {
        const Run help = run(program("korvane"), {"--help"});
        QCOMPARE(help.exitCode, 0);
        QStringList commands;
        const QRegularExpression usageLine(QStringLiteral("^  korvane ([a-z-]+)"),
                                           QRegularExpression::MultilineOption);
        for (auto it = usageLine.globalMatch(help.out); it.hasNext();) commands << it.next().captured(1);
        QVERIFY2(commands.size() >= 3, qPrintable(help.out));

        const Run unknown = run(program("korvane"), {"bogus"});
        QCOMPARE(unknown.exitCode, 1);
        const QString listLine = unknown.err.section('\n', 1, 1);
        const QStringList listed = listLine.section(':', 1).split(' ', Qt::SkipEmptyParts);
        for (const QString& command : commands)
            QVERIFY2(listed.contains(command), qPrintable(command + " missing from: " + listLine));
    }

    // export-syx writes what encode prints and the store command;
    // import-syx makes it a configuration that encodes the same, refuses a
    // taken name and a file it does not recognise (naming the byte) without
    // touching the library, and says what it approximated on standard error.
    void syxFilesFromTheCommandLine() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString library = dir.filePath("library.xml");
        QVERIFY(QFile::copy(program("korvane.def"), library));
        QFile::setPermissions(library, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto libraryBytes = [&library] {
            QFile f(library);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        auto encoded = [&library](const QString& configuration) {
            const Run r = run(program("korvane"), {"encode", library, configuration});
            return QByteArray::fromHex(r.out.toLatin1());
        };
        const QString syx = dir.filePath("cc.syx");
        const Run exported = run(program("korvane"), {"export-syx", library, "CC Standard", "--out", syx});
        QCOMPARE(exported.exitCode, 0);
        QVERIFY2(exported.out.startsWith("wrote " + syx + ":"), qPrintable(exported.out));
        QFile file(syx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QCOMPARE(bytes, encoded("CC Standard") + QByteArray::fromHex("f07d03f7"));

        const Run imported =
            run(program("korvane"), {"import-syx", syx, "--into", library, "--name", "CC Kopie"});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(encoded("CC Kopie"), encoded("CC Standard"));
        // Without --name the file's name is taken.
        QCOMPARE(run(program("korvane"), {"import-syx", syx, "--into", library}).exitCode, 0);
        QCOMPARE(encoded("cc"), encoded("CC Standard"));

        const QByteArray before = libraryBytes();
        const Run taken =
            run(program("korvane"), {"import-syx", syx, "--into", library, "--name", "CC Kopie"});
        QCOMPARE(taken.exitCode, 10);
        QVERIFY2(taken.err.contains("\"CC Kopie\""), qPrintable(taken.err));
        QCOMPARE(libraryBytes(), before);

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("\n");
        file.close();
        const Run refused = run(program("korvane"), {"import-syx", syx, "--into", library, "--name", "Neu"});
        QCOMPARE(refused.exitCode, 9);
        QVERIFY2(
            refused.err.contains(QStringLiteral("Byte %1 (0x").arg(bytes.size()) +
                                 QString::number(bytes.size(), 16).toUpper() +
                                 "): The bytes from here to the end of the file belong to no SysEx message."),
            qPrintable(refused.err));
        QCOMPARE(libraryBytes(), before);

        // A knob with a limited range: what that is read as is told on
        // standard error.
        const QString limited = dir.filePath("limited.syx");
        QFile out(limited);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromHex("f07d01010d00070000000a00000104000000030000000f0f0e0f0e0b00f7"));
        out.close();
        const Run approximated = run(program("korvane"), {"import-syx", limited, "--into", library});
        QCOMPARE(approximated.exitCode, 0);
        QVERIFY2(approximated.err.startsWith("korvane: approximated: Limited ranges read as absolute values"),
                 qPrintable(approximated.err));

        const QString motor = dir.filePath("motor.syx");
        const Run profile = run(program("korvane"), {"export-syx", "--motor", program("motorprofile.def"),
                                                     "sanft", "--out", motor});
        QCOMPARE(profile.exitCode, 0);
        QCOMPARE(QFileInfo(motor).size(), qint64(9 * 52));
    }

    // A logout sends SIGTERM, Ctrl+C in the terminal SIGINT: either closes
    // the editor like its close button, the log's last line is "Close" and
    // the status is 0 -- also while a box of the start-up waits for a click,
    // and with a named pipe where the settings file belongs, which the
    // editor refuses instead of waiting for it for ever.
    void signalClosesLikeTheCloseButton_data() {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("waitFor");
        QTest::newRow("SIGTERM") << int(SIGTERM) << ""
                                 << "program folder: ";
        QTest::newRow("SIGINT") << int(SIGINT) << ""
                                << "program folder: ";
        QTest::newRow("SIGTERM at a start-up box") << int(SIGTERM) << "broken library"
                                                   << "Pellux3/korvane.xml";
        QTest::newRow("SIGINT at a start-up box") << int(SIGINT) << "broken library"
                                                  << "Pellux3/korvane.xml";
        QTest::newRow("SIGTERM, settings file a pipe") << int(SIGTERM) << "settings pipe"
                                                       << "Korvane.conf is a named pipe";
    }

    void signalClosesLikeTheCloseButton() {
        QFETCH(int, signo);
        QFETCH(QString, setup);
        QFETCH(QString, waitFor);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", root.path() + "/data");
        env.insert("XDG_CONFIG_HOME", root.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/run");
        QDir().mkpath(root.path() + "/run");
        QFile::setPermissions(root.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        if (setup == "broken library") {
            // Not XML at all: the start-up says so in a box and waits.
            QVERIFY(QDir().mkpath(root.path() + "/data/Pellux3"));
            QFile library(root.path() + "/data/Pellux3/korvane.xml");
            QVERIFY(library.open(QIODevice::WriteOnly));
            library.write("kaputt\n");
        } else if (setup == "settings pipe") {
            QVERIFY(QDir().mkpath(root.path() + "/config/vandrell"));
            QCOMPARE(
                ::mkfifo(QFile::encodeName(root.path() + "/config/vandrell/Korvane.conf").constData(), 0600),
                0);
        }

        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.start(program("korvane-editor"), {});
        QVERIFY(editor.waitForStarted());

        // The window is being shown once the log names where the shipped
        // documents were found; only then is there a window to close. A box
        // of the start-up is logged before it opens.
        const QString logFile = root.path() + "/data/Pellux3/logs/Korvane.log";
        auto logText = [&logFile] {
            QFile f(logFile);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("program folder: ") && logText().contains(waitFor),
                                 60000);
        QVERIFY(editor.state() == QProcess::Running);

        ::kill(static_cast<pid_t>(editor.processId()), signo);
        QVERIFY(editor.waitForFinished(60000));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
        const QStringList lines = logText().split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.back().trimmed().endsWith("Close"), qPrintable(lines.back()));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
