// The two boxes of an import, worked by keyboard as a user would: checking
// configurations with the arrows and Space, Enter and Escape, and the clash
// question's answers in both languages.

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "dialogs.h"

// The keyboard paths are sent to the import list as a user would type them. The clash box is
// worked by key or by button text.
class ImportDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void checkBoxesByKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("checked");
        // The current item starts at A. Down moves to B, and Space checks B. End moves to D, and
        // Space checks D. Return then confirms, giving B and D.
        QTest::newRow("arrows, space, enter")
            << QList<int>{Qt::Key_Down, Qt::Key_Space, Qt::Key_End, Qt::Key_Space, Qt::Key_Return} << true
            << QStringList{"B", "D"};
        // Space checks A and Space again unchecks it. Down moves to B and Space checks it, so only
        // B is returned.
        QTest::newRow("space twice unchecks")
            << QList<int>{Qt::Key_Space, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return} << true
            << QStringList{"B"};
        // Escape ends the dialog without an answer, even though A was checked.
        QTest::newRow("escape cancels")
            << QList<int>{Qt::Key_Space, Qt::Key_Escape} << false << QStringList{};
    }
    void checkBoxesByKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, checked);
        korvane::QtDialogs real;
        bool okWasOffAtFirst = false;
        bool focusOnList = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ImportList"));
            // The keys go where the dialog puts the focus.
            focusOnList = dialog->focusWidget() == list;
            // Nothing checked: nothing to import.
            okWasOffAtFirst = !dialog->findChild<QPushButton*>(QStringLiteral("ImportOk"))->isEnabled();
            for (int key : keys) QTest::keyClick(list, Qt::Key(key));
            // If the keys did not end the dialog, closing it lets the blocking chooseItems return.
            if (dialog->isVisible()) dialog->close();
        });
        const auto answer = real.chooseItems(QStringLiteral("Import"), QStringLiteral("In x.xml:"),
                                             QStringList{"A", "B", "C", "D"});
        QVERIFY(okWasOffAtFirst);
        QVERIFY(focusOnList);
        QCOMPARE(answer.has_value(), confirmed);
        if (answer) QCOMPARE(*answer, checked);
    }

    void clashAnswers_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("how");
        // The choice values are 0 to keep both, 1 to skip and 2 to replace.
        QTest::addColumn<int>("choice");  // -1: cancelled
        QTest::addColumn<bool>("forAll");
        QTest::addColumn<QStringList>("buttons");
        // The keep-both label quotes the new name passed as the second argument of askClash.
        const QStringList de{"&Beide behalten (\"X (2)\")", "Über&springen", "&Ersetzen", "Abbrechen"};
        const QStringList en{"&Keep both (\"X (2)\")", "&Skip", "&Replace", "Cancel"};
        QTest::newRow("enter keeps both") << "de"
                                          << "enter" << 0 << false << de;
        QTest::newRow("escape cancels") << "en"
                                        << "escape" << -1 << false << en;
        QTest::newRow("skip") << "de"
                              << "skip" << 1 << false << de;
        QTest::newRow("replace for all") << "en"
                                         << "replace+all" << 2 << true << en;
    }
    void clashAnswers() {
        QFETCH(QString, language);
        QFETCH(QString, how);
        QFETCH(int, choice);
        QFETCH(bool, forAll);
        QFETCH(QStringList, buttons);
        korvane::setUiLanguage(language);
        korvane::QtDialogs real;
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) seen << b->text();
            // Enter presses the default button, which is keep both (choice 0). Escape cancels, so
            // no answer comes back.
            if (how == QLatin1String("enter")) QTest::keyClick(box, Qt::Key_Return);
            if (how == QLatin1String("escape")) QTest::keyClick(box, Qt::Key_Escape);
            // Buttons are matched by their exact label, ampersand included, in the current
            // language.
            auto byText = [&](const QString& text) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == text) return b;
                return static_cast<QAbstractButton*>(nullptr);
            };
            if (how == QLatin1String("skip")) byText(buttons[1])->click();
            if (how == QLatin1String("replace+all")) {
                // Space on the box's check box sets "for all" before Replace is clicked.
                QTest::keyClick(box->checkBox(), Qt::Key_Space);
                byText(buttons[2])->click();
            }
        });
        const auto answer = real.askClash(QStringLiteral("X exists"), QStringLiteral("X (2)"));
        // Both lists are sorted, so the labels are compared as a set whatever order the message
        // box lays its buttons out in.
        seen.sort();
        buttons.sort();
        QCOMPARE(seen, buttons);
        QCOMPARE(answer.has_value(), choice >= 0);
        if (answer) {
            QCOMPARE(static_cast<int>(answer->choice), choice);
            QCOMPARE(answer->forAll, forAll);
        }
        // The German default is restored for the tests that follow.
        korvane::setUiLanguage(QStringLiteral("de"));
    }
};

QTEST_MAIN(ImportDialogsTest)
#include "import_dialogs_test.moc"
