// The target-group dialog of moving and copying a message, worked by
// keyboard: one Enter confirms what the list shows, also when the list's
// completion has just completed a typed beginning.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "form_verschiebe_message.h"
#include "offscreen_main.h"

class TargetGroupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void oneEnterConfirms_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("beginning completed") << "Zi"
                                             << "Ziel";
        QTest::newRow("whole name typed") << "Ziel"
                                          << "Ziel";
        QTest::newRow("nothing typed") << ""
                                       << "Quelle";
    }
    void oneEnterConfirms() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        TFormVerschiebeMessage dialog;
        bool stillOpen = false;
        QTimer::singleShot(0, &dialog, [&] {
            QLineEdit* line = dialog.cb_Group->lineEdit();
            if (!typed.isEmpty()) {
                line->selectAll();
                QTest::keyClicks(line, typed);
            }
            QTest::keyClick(line, Qt::Key_Return);
            // A dialog that swallowed the Enter is closed here, so the test
            // fails instead of waiting.
            QTimer::singleShot(0, &dialog, [&] {
                stillOpen = dialog.isVisible();
                if (stillOpen) dialog.reject();
            });
        });
        const auto result = dialog.Ask(
            QStringLiteral("Move"), QStringLiteral("Where?"),
            {QStringLiteral("keine Zuordnung"), QStringLiteral("Quelle"), QStringLiteral("Ziel")}, 1);
        QVERIFY(!stillOpen);
        QCOMPARE(result.value_or(QStringLiteral("(cancelled)")), answer);
    }
};

KORVANE_OFFSCREEN_TEST_MAIN(TargetGroupDialogTest)

#include "target_group_dialog_test.moc"
